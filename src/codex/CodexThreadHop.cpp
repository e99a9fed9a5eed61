#include "codex/CodexThreadHop.h"

#include <QCoreApplication>

namespace CodexThreadHop {

LiveOperations::Token::Token(LiveOperations& operations)
    : m_operations(operations) {
    ++m_operations.m_count;
}

LiveOperations::Token::~Token() {
    --m_operations.m_count;
}

void LiveOperations::waitUntilNoneLive() {
    while (m_count > 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace CodexThreadHop
