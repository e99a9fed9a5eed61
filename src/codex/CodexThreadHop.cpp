/*
 * Holds the non-template parts: the shared cancellation flag and the registry of live operations.
 * A Cancellation is a started promise, and finishing it marks the cancellation. Copies share that
 * promise, so cancelling through any copy finishes the future that waiting coroutines watch. Each
 * Token adds an abandon function to the list when it is made and erases it when destroyed.
 * waitUntilNoneLive serves events until that list empties or the limit passes, then calls the
 * functions still left.
 */
#include "codex/CodexThreadHop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

namespace CodexThreadHop {

Cancellation::Cancellation()
    : m_promise(std::make_shared<QPromise<void>>())
    , m_cancelled(m_promise->future()) {
    m_promise->start();
}

void Cancellation::cancel() const {
    if (!isCancelled())
        m_promise->finish();
}

LiveOperations::Token::Token(LiveOperations& operations, std::function<void()> abandon)
    : m_operations(operations)
    , m_entry(operations.m_abandonFunctions.insert(operations.m_abandonFunctions.end(),
                                                   std::move(abandon))) {}

LiveOperations::Token::~Token() {
    m_operations.m_abandonFunctions.erase(m_entry);
}

bool LiveOperations::waitUntilNoneLive(std::chrono::milliseconds limit) {
    const QDeadlineTimer deadline(limit, Qt::PreciseTimer);
    // Wakes the wait below when nothing else happens before the limit.
    QTimer wakeUp;
    wakeUp.setSingleShot(true);
    wakeUp.setTimerType(Qt::PreciseTimer);
    while (!m_abandonFunctions.empty() && !deadline.hasExpired()) {
        if (!wakeUp.isActive())
            wakeUp.start(
                std::chrono::ceil<std::chrono::milliseconds>(deadline.remainingTimeAsDuration()));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    if (m_abandonFunctions.empty())
        return true;
    // A copy: answering a caller must not change what is iterated.
    const std::list<std::function<void()>> abandoned = m_abandonFunctions;
    for (const std::function<void()>& abandon : abandoned) {
        if (abandon)
            abandon();
    }
    return false;
}

} // namespace CodexThreadHop
