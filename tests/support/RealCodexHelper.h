#pragma once

#include "codex/CodexExecutableConfiguration.h"
#include "support/TestEnvironment.h"

#include <QString>

#include <optional>

// The pinned Codex CLI that the test command installs (VESK_CODEX_PATH), for tests against the
// real `codex app-server`.
namespace RealCodexHelper {

// Why the pinned CLI cannot be run; none when it is installed. A test skips with this text.
std::optional<QString> unavailableReason();

// The helper in a home of its own inside the test's environment, which nothing lets reach the
// network: the model and ChatGPT services and HTTP in general point at a closed local port, and
// git (which the helper runs for its plug-in catalogue) at a missing local folder.
CodexExecutableConfiguration offline(const TestEnvironment& environment);

} // namespace RealCodexHelper
