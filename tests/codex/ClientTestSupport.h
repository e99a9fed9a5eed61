/*
 * Declares the helpers the client tests use to run operations and observe the client. Ended holds
 * either the value or the CodexAppServerClientError an operation ended with, and finish runs the
 * Qt event loop until a coroutine has filled it. The templated collect and finish live here so
 * each result type gets its own instance, while the void forms are defined in the source file.
 * EventRecorder and CodexLogCapture gather events and log messages across threads, and makeClient
 * builds a client around a fixed executable configuration.
 */
#pragma once

#include "codex/CodexAppServerClient.h"
#include "support/WaitLimit.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QTest>

#include <memory>
#include <optional>

// How one client operation ended: its value or its error.
template <typename T> struct Ended {
    // After finish returns, value is set when the operation succeeded and error when it threw a
    // CodexAppServerClientError.
    std::optional<T> value;
    std::optional<CodexAppServerClientError> error;

    // Empty when there is no error, so QCOMPARE(errorText(), QString()) checks success and shows
    // the message when the check fails.
    QString errorText() const { return error ? error->message() : QString(); }
    // The kind is turned into its name, so failed comparisons print readable kinds.
    QString errorKind() const { return error ? toString(error->kind()) : QString(); }
};

// Result type for operations without a value, so that Ended<Nothing>::value can still record
// success.
struct Nothing {};

namespace detail {

// The value is moved into the shared Ended before done is set, so finish never reads a result that
// has not been filled.
template <typename T>
QCoro::Task<void> collect(QCoro::Task<T> task, std::shared_ptr<Ended<T>> ended,
                          std::shared_ptr<bool> done) {
    try {
        T value = co_await task;
        ended->value = std::move(value);
    } catch (const CodexAppServerClientError& error) {
        ended->error = error;
    }
    *done = true;
}

QCoro::Task<void> collectVoid(QCoro::Task<void> task, std::shared_ptr<Ended<Nothing>> ended,
                              std::shared_ptr<bool> done);

} // namespace detail

// Runs the event loop until the operation has ended, by default at most for the wait limit.
template <typename T>
Ended<T> finish(QCoro::Task<T>&& task, int timeoutMilliseconds = Fixtures::kWaitLimitMs) {
    auto ended = std::make_shared<Ended<T>>();
    auto done = std::make_shared<bool>(false);
    detail::collect(std::move(task), ended, done);
    // A timeout aborts the process through qFatal instead of returning a partly filled Ended.
    if (!QTest::qWaitFor([&] { return *done; }, timeoutMilliseconds))
        qFatal("A Codex operation did not end within %d milliseconds.", timeoutMilliseconds);
    return *ended;
}

// Takes the task as an rvalue, so the tests move a stored task in when they drive it later.
Ended<Nothing> finish(QCoro::Task<void>&& task, int timeoutMilliseconds = Fixtures::kWaitLimitMs);

// Collects the client's events from its thread.
class EventRecorder {
public:
    CodexAppServerClient::EventHandler handler();
    QList<CodexAppServerEvent> events() const;
    bool calledOffThread() const;

private:
    // mutable so the const readers can lock it; events are appended on the client's thread while
    // the test reads them.
    mutable QMutex m_mutex;
    QList<CodexAppServerEvent> m_events;
    // Set by the first call that runs on the thread that asked for the handler.
    bool m_calledOnCallerThread = false;
};

// Collects the messages logged under "vesk.codex" while it lives.
class CodexLogCapture {
public:
    // Construction clears the messages kept by any earlier capture.
    CodexLogCapture();
    ~CodexLogCapture();
    QStringList messages() const;
};

// The recorder is not owned, and it must outlive the client because the handler keeps a pointer to
// it.
std::unique_ptr<CodexAppServerClient>
makeClient(const std::optional<CodexExecutableConfiguration>& configuration,
           EventRecorder* recorder = nullptr, CodexAppServerClientTimeLimits timeLimits = {});

QJsonObject parseObject(const QByteArray& json);

// Lets QCOMPARE print CodexAppServerEvent values; the caller frees the buffer.
char* toString(const CodexAppServerEvent& event);
