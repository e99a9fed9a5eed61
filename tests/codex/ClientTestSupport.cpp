/*
 * Turns coroutine-based client operations into plain results for test code, and records what the
 * client emits. finish starts a collecting coroutine that stores the operation's value or
 * CodexAppServerClientError into a shared Ended and raises a shared done flag. It then runs the
 * event loop until that flag is set, or aborts the process. EventRecorder hands out a handler that
 * appends events under a mutex, and CodexLogCapture chains a message handler that keeps only
 * messages of the vesk.codex category.
 */
#include "ClientTestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QThread>

namespace detail {

// Counterpart of detail::collect for operations without a result: success is stored as a Nothing
// value, so Ended<Nothing>::value still tells success apart from failure.
QCoro::Task<void> collectVoid(QCoro::Task<void> task, std::shared_ptr<Ended<Nothing>> ended,
                              std::shared_ptr<bool> done) {
    try {
        co_await task;
        ended->value = Nothing();
    } catch (const CodexAppServerClientError& error) {
        ended->error = error;
    }
    *done = true;
}

} // namespace detail

// Calling collectVoid starts the coroutine, and the event loop run by qWaitFor drives it on; ended
// and done are shared with it, so they are read only after it has set done.
Ended<Nothing> finish(QCoro::Task<void>&& task, int timeoutMilliseconds) {
    auto ended = std::make_shared<Ended<Nothing>>();
    auto done = std::make_shared<bool>(false);
    detail::collectVoid(std::move(task), ended, done);
    // qFatal aborts the whole test process, so a hung operation never lets later tests run while
    // its coroutine is still pending.
    if (!QTest::qWaitFor([&] { return *done; }, timeoutMilliseconds))
        qFatal("A Codex operation did not end within %d milliseconds.", timeoutMilliseconds);
    return *ended;
}

// The thread is taken when handler() is called, which is the test thread when makeClient builds
// the client.
CodexAppServerClient::EventHandler EventRecorder::handler() {
    QThread* callerThread = QThread::currentThread();
    return [this, callerThread](const CodexAppServerEvent& event) {
        QMutexLocker locker(&m_mutex);
        m_events.append(event);
        // One call on the creating thread is enough to make calledOffThread() false for good.
        if (QThread::currentThread() == callerThread)
            m_calledOnCallerThread = true;
    };
}

QList<CodexAppServerEvent> EventRecorder::events() const {
    QMutexLocker locker(&m_mutex);
    return m_events;
}

// Also true when no event arrived at all, because the flag starts false.
bool EventRecorder::calledOffThread() const {
    QMutexLocker locker(&m_mutex);
    return !m_calledOnCallerThread;
}

namespace {

// The message handler is process-wide, so the captured list and the handler to chain to sit at
// namespace scope, and logMutex guards loggedMessages.
QMutex logMutex;
QStringList loggedMessages;
QtMessageHandler previousHandler = nullptr;

void captureCodexMessages(QtMsgType type, const QMessageLogContext& context,
                          const QString& message) {
    // Compares the category name byte for byte; messages of other categories, or with no category,
    // are not kept.
    if (context.category && QByteArrayView(context.category) == "vesk.codex") {
        QMutexLocker locker(&logMutex);
        loggedMessages.append(message);
    }
    // Every message, kept or not, still reaches the previous handler, so the usual output is
    // unchanged.
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

// Clearing first means messages() returns only what was logged since this capture began.
CodexLogCapture::CodexLogCapture() {
    QMutexLocker locker(&logMutex);
    loggedMessages.clear();
    previousHandler = qInstallMessageHandler(captureCodexMessages);
}

// Puts back the handler that was in place when this capture started, so captures that overlap must
// end in reverse order.
CodexLogCapture::~CodexLogCapture() {
    qInstallMessageHandler(previousHandler);
}

QStringList CodexLogCapture::messages() const {
    QMutexLocker locker(&logMutex);
    return loggedMessages;
}

std::unique_ptr<CodexAppServerClient>
makeClient(const std::optional<CodexExecutableConfiguration>& configuration,
           EventRecorder* recorder, CodexAppServerClientTimeLimits timeLimits) {
    // The configuration is copied into the lambda that the client calls to resolve its executable;
    // without a recorder the client gets an empty handler.
    return std::make_unique<CodexAppServerClient>(
        recorder ? recorder->handler() : CodexAppServerClient::EventHandler(),
        [configuration] { return configuration; }, timeLimits);
}

// Text that is not a JSON object yields an empty object, not an error.
QJsonObject parseObject(const QByteArray& json) {
    return QJsonDocument::fromJson(json).object();
}

// QTest uses toString overloads to print values in failed comparisons and frees the buffer with
// delete[], so the text is copied with qstrdup.
char* toString(const CodexAppServerEvent& event) {
    const auto optional = [](const std::optional<QString>& text) {
        // A present text is printed in quotes and an absent one as none, so an empty text shows as
        // two quotes.
        return text ? QStringLiteral("\"%1\"").arg(*text) : QStringLiteral("none");
    };
    QString text;
    switch (event.kind) {
    case CodexAppServerEvent::Kind::accountUpdated:
        text = QStringLiteral("accountUpdated(authMode: %1)").arg(optional(event.authMode));
        break;
    case CodexAppServerEvent::Kind::accountLoginCompleted:
        text = QStringLiteral("accountLoginCompleted(loginID: %1, success: %2, error: %3)")
                   .arg(optional(event.loginID), event.success ? "true" : "false",
                        optional(event.error));
        break;
    case CodexAppServerEvent::Kind::rateLimitsUpdated:
        text = QStringLiteral("rateLimitsUpdated");
        break;
    case CodexAppServerEvent::Kind::helperStopped:
        text = QStringLiteral("helperStopped");
        break;
    }
    return qstrdup(text.toUtf8().constData());
}
