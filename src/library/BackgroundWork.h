#pragma once

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

// Runs `work` on a thread of `pool` while the awaiting coroutine lets its own thread go on
// serving events, and gives back the work's result. An exception the work throws reaches the
// awaiting coroutine; QtConcurrent alone would turn it into QUnhandledException. The work runs
// on another thread, so it must own or share everything it touches. Keep the returned task in
// a named variable before awaiting it: g++ 12 mishandles a temporary closure inside a co_await
// expression.
template <typename Work>
auto runInBackground(QThreadPool* pool, Work work) -> QCoro::Task<std::invoke_result_t<Work&>> {
    using Result = std::invoke_result_t<Work&>;
    // The futures are named locals and read afterwards: g++ 12 mishandles temporaries inside a
    // co_await expression.
    if constexpr (std::is_void_v<Result>) {
        QFuture<std::exception_ptr> running =
            QtConcurrent::run(pool, [work = std::move(work)]() mutable {
                try {
                    work();
                    return std::exception_ptr();
                } catch (...) {
                    return std::current_exception();
                }
            });
        co_await running;
        if (const std::exception_ptr failure = running.result())
            std::rethrow_exception(failure);
    } else {
        struct Outcome {
            std::optional<Result> value;
            std::exception_ptr failure;
        };
        QFuture<Outcome> running = QtConcurrent::run(pool, [work = std::move(work)]() mutable {
            Outcome outcome;
            try {
                outcome.value.emplace(work());
            } catch (...) {
                outcome.failure = std::current_exception();
            }
            return outcome;
        });
        co_await running;
        Outcome outcome = running.takeResult();
        if (outcome.failure)
            std::rethrow_exception(outcome.failure);
        co_return std::move(*outcome.value);
    }
}

// Frees `value` on a thread of `pool`. Freeing a big structure touches every part of it, and
// freeing memory that another thread allocated contends with that thread's allocator, so a
// replaced list is better freed away from the GUI thread.
template <typename T> void releaseInBackground(QThreadPool* pool, T value) {
    // Shared, so that the task stays copyable whatever `value` is, and moved into the task, so
    // that the last owner is the task.
    auto discarded = std::make_shared<T>(std::move(value));
    pool->start([discarded = std::move(discarded)] {});
}
