#pragma once

#include "codex/CodexAppServerClientError.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QCoroTask>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>

#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

// How the Codex client's results reach the coroutines that wait for them: on the client's own
// thread between its parts, and from that thread back to the thread of a public operation's
// caller. Every wait is on a QFuture, so a waiting coroutine resumes on its own thread and
// never from inside the code that delivers the result.
namespace CodexThreadHop {

template <typename T> using Outcome = std::variant<T, CodexAppServerClientError>;

// The value of an outcome that only tells that something happened.
struct Done {};

// One outcome for whoever waits on its future. It is delivered at most once; one that is
// dropped undelivered answers processUnavailable, so that nobody waits for good.
template <typename T> class PendingOutcome {
public:
    PendingOutcome() { m_promise.start(); }
    ~PendingOutcome() { deliver(CodexAppServerClientError::processUnavailable()); }
    PendingOutcome(PendingOutcome&& other) noexcept
        : m_promise(std::move(other.m_promise))
        , m_delivered(std::exchange(other.m_delivered, true)) {}
    PendingOutcome& operator=(PendingOutcome&&) = delete;
    PendingOutcome(const PendingOutcome&) = delete;
    PendingOutcome& operator=(const PendingOutcome&) = delete;

    QFuture<Outcome<T>> future() const { return m_promise.future(); }

    void deliver(Outcome<T> outcome) {
        if (std::exchange(m_delivered, true))
            return;
        m_promise.addResult(std::move(outcome));
        m_promise.finish();
    }

private:
    QPromise<Outcome<T>> m_promise;
    bool m_delivered = false;
};

// Waits for the outcome and gives its value; its error is thrown.
template <typename T> QCoro::Task<T> awaitOutcome(QFuture<Outcome<T>> future) {
    Outcome<T> outcome = co_await future;
    if (const auto* error = std::get_if<CodexAppServerClientError>(&outcome))
        throw *error;
    co_return std::get<T>(std::move(outcome));
}

// Lets whoever started an operation end its waits: every wait given the cancellation fails with
// `cancelled` once it is cancelled. Copies share one state; it is used on one thread only.
class Cancellation {
public:
    Cancellation();
    void cancel() const;
    bool isCancelled() const { return m_cancelled.isFinished(); }
    QFuture<void> future() const { return m_cancelled; }

private:
    std::shared_ptr<QPromise<void>> m_promise;
    QFuture<void> m_cancelled;
};

// The same wait, unless the cancellation comes first; a cancellation that has come by the time
// the waiter resumes wins over the outcome.
template <typename T>
QCoro::Task<T> awaitOutcome(QFuture<Outcome<T>> future, std::optional<Cancellation> cancellation) {
    if (cancellation && !cancellation->isCancelled() && !future.isFinished()) {
        PendingOutcome<Done> woken;
        QFutureWatcher<Outcome<T>> answered;
        QFutureWatcher<void> cancelled;
        const auto wake = [&woken] { woken.deliver(Done()); };
        QObject::connect(&answered, &QFutureWatcherBase::finished, wake);
        QObject::connect(&cancelled, &QFutureWatcherBase::finished, wake);
        answered.setFuture(future);
        cancelled.setFuture(cancellation->future());
        co_await woken.future();
    }
    if (cancellation && cancellation->isCancelled())
        throw CodexAppServerClientError::cancelled();
    co_return co_await awaitOutcome(std::move(future));
}

// Keeps the operations that run detached on the client's thread for as long as each runs,
// however it ends, so that shutting down waits only for those still running.
class LiveOperations {
public:
    class Token {
    public:
        // `abandon` answers the operation's caller when a shutdown stops waiting for it.
        explicit Token(LiveOperations& operations, std::function<void()> abandon = {});
        ~Token();
        Token(const Token&) = delete;
        Token& operator=(const Token&) = delete;

    private:
        LiveOperations& m_operations;
        std::list<std::function<void()>>::iterator m_entry;
    };

    // Serves the current thread's events until no operation is left, at most for `limit`.
    // False when some are left: their callers are answered through their abandon functions,
    // and the operations stay where they wait.
    bool waitUntilNoneLive(std::chrono::milliseconds limit);

private:
    std::list<std::function<void()>> m_abandonFunctions;
};

template <typename Result> using Operation = std::function<QCoro::Task<Result>()>;

namespace detail {

template <typename Result>
QCoro::Task<void> runOperation(LiveOperations& liveOperations,
                               std::shared_ptr<PendingOutcome<Result>> reply,
                               Operation<Result> operation) {
    const LiveOperations::Token live(liveOperations, [reply] {
        reply->deliver(CodexAppServerClientError::processUnavailable());
    });
    try {
        Result result = co_await operation();
        reply->deliver(std::move(result));
    } catch (const CodexAppServerClientError& error) {
        reply->deliver(error);
    }
}

} // namespace detail

// Runs on the caller's thread: starts the operation on `worker`'s thread and waits there, at
// most `answerLimit` when one is given (the operation then goes on, its answer unused). An
// operation that never runs, because the worker goes away first, answers processUnavailable.
// Nothing after the wait touches the worker: it may be gone by then.
template <typename Result>
QCoro::Task<Result> callOnThread(QObject* worker, LiveOperations& liveOperations,
                                 Operation<Result> operation,
                                 std::optional<std::chrono::milliseconds> answerLimit) {
    auto reply = std::make_shared<PendingOutcome<Result>>();
    const QFuture<Outcome<Result>> future = reply->future();
    QMetaObject::invokeMethod(
        worker,
        [&liveOperations, reply = std::move(reply), operation = std::move(operation)] {
            detail::runOperation<Result>(liveOperations, reply, operation);
        },
        Qt::QueuedConnection);
    if (answerLimit) {
        QFutureWatcher<Outcome<Result>> watcher;
        watcher.setFuture(future);
        if (!co_await qCoro(&watcher, &QFutureWatcherBase::finished, *answerLimit))
            throw CodexAppServerClientError::timedOut();
    }
    co_return co_await awaitOutcome(future);
}

} // namespace CodexThreadHop
