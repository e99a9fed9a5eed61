#pragma once

#include "library/VeskError.h"

#include <QString>

namespace Fixtures {

// The text of the VeskError that `operation` throws; "(no failure)" when it returns, so a
// comparison with the expected text shows that nothing failed. Any other exception passes
// through.
template <typename Operation> QString thrownMessage(Operation operation) {
    try {
        operation();
    } catch (const VeskError& error) {
        return error.message();
    }
    return QStringLiteral("(no failure)");
}

} // namespace Fixtures
