#pragma once

#include "library/VeskError.h"
#include "support/WaitLimit.h"

#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>

// Runs coroutines to their end from a test. QCoro::waitFor never returns when the awaited task
// throws (QCoro 0.8), so the failure is caught inside the coroutine and rethrown here. A task
// that has not ended within the wait limit stops the test program with a message, rather than
// leaving it to CTest's limit.
namespace Fixtures {

namespace detail {

inline void waitWithinTheLimit(QCoro::Task<> settling) {
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout,
                     [] { qFatal("A task did not end within %d seconds.", kWaitLimitMs / 1000); });
    limit.start(kWaitLimitMs);
    QCoro::waitFor(std::move(settling));
}

template <typename T>
QCoro::Task<> settle(QCoro::Task<T> task, std::optional<T>* result, std::exception_ptr* failure) {
    try {
        result->emplace(co_await task);
    } catch (...) {
        *failure = std::current_exception();
    }
}

inline QCoro::Task<> settle(QCoro::Task<> task, std::exception_ptr* failure) {
    try {
        co_await task;
    } catch (...) {
        *failure = std::current_exception();
    }
}

} // namespace detail

// The task's result; its exception is rethrown.
template <typename T> T awaitTask(QCoro::Task<T> task) {
    std::optional<T> result;
    std::exception_ptr failure;
    detail::waitWithinTheLimit(detail::settle(std::move(task), &result, &failure));
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*result);
}

inline void awaitTask(QCoro::Task<> task) {
    std::exception_ptr failure;
    detail::waitWithinTheLimit(detail::settle(std::move(task), &failure));
    if (failure)
        std::rethrow_exception(failure);
}

// The text of the VeskError the task ends with; none when it succeeds. Any other exception
// passes through.
template <typename T> std::optional<QString> failureText(QCoro::Task<T> task) {
    try {
        awaitTask(std::move(task));
    } catch (const VeskError& error) {
        return error.message();
    }
    return std::nullopt;
}

} // namespace Fixtures
