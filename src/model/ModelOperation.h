#pragma once

#include "library/BackgroundWork.h"
#include "library/VeskError.h"
#include "model/AppModel.h"
#include "model/TurnQueue.h"

#include <QPointer>
#include <QString>

#include <optional>
#include <type_traits>
#include <utility>

// The value of a step that gives none.
struct Done {};

// What a step of an operation gives back: its value, or nothing once the step failed (its text
// is in the model's errorMessage) or the model went away meanwhile. Either way the operation
// then simply ends.
template <typename T>
using StepResult = std::optional<std::conditional_t<std::is_void_v<T>, Done, T>>;

// One user operation that changes the disk, from the moment it holds the refresh turn to its
// closing refresh. While it holds the turn no refresh scans, copies or repairs what it changes,
// and no other operation runs. Its steps turn a VeskError into the model's errorMessage; once
// the model is gone they give nothing and touch nothing. A model that is ending waits for the
// operation holding the turn and for those queued behind it, so the operation's records follow
// its disk step and nothing the user asked for is dropped.
//
// An operation acts on what the user asked for, never on what happens to be current when it
// runs: it captures its target (entry id, path, confirmed name) before its first suspension,
// and once it holds the turn it looks that target up again and does nothing, with a message,
// when it is gone or changed. No step that touches the disk reads the selection or the draft
// after a suspension. Likewise a background step computes from a snapshot and merges its result
// into the current state by key at its end, so a change the user made meanwhile (a switch, a
// binding, a review mark, the selection) is kept rather than written over.
class ModelOperation {
public:
    ModelOperation() = default;
    ModelOperation(QPointer<AppModel> model, TurnQueue::Turn turn)
        : m_model(std::move(model))
        , m_turn(std::move(turn)) {}

    // False when the model went away.
    explicit operator bool() const { return !m_model.isNull(); }

    // Runs disk work on the model's worker threads while the window goes on.
    template <typename Work>
    auto onWorker(Work work) -> QCoro::Task<StepResult<std::invoke_result_t<Work&>>> {
        using Result = std::invoke_result_t<Work&>;
        // Named before the await: g++ 12 mishandles temporaries inside a co_await expression.
        QCoro::Task<Result> running = runInBackground(AppModel::workerThreads(), std::move(work));
        return settle(std::move(running));
    }

    // Awaits work that runs elsewhere (git in its own processes) with the same reporting.
    template <typename T> QCoro::Task<StepResult<T>> settle(QCoro::Task<T> task) {
        const QPointer<AppModel> model = m_model;
        if (!model)
            co_return std::nullopt;
        std::optional<QString> failure;
        try {
            if constexpr (std::is_void_v<T>) {
                co_await task;
                if (model)
                    co_return Done{};
            } else {
                T value = co_await task;
                if (model)
                    co_return std::move(value);
            }
        } catch (const VeskError& error) {
            failure = error.message();
        }
        if (model && failure)
            model->setErrorMessage(failure);
        co_return std::nullopt;
    }

    // Ends the operation with a refusal found before any disk work.
    void fail(const QString& message) const {
        if (m_model)
            m_model->setErrorMessage(message);
    }

    // The closing refresh, run within this operation's turn; it records the activity line at
    // its end. It clones and fetches nothing, but takes in what a fetch brought meanwhile. False
    // when the model went away meanwhile.
    QCoro::Task<bool> finish(std::optional<QString> activityMessage, bool preserveDraft) {
        const QPointer<AppModel> model = m_model;
        if (!model)
            co_return false;
        QCoro::Task<> refreshing =
            model->runRefreshSteps(std::move(activityMessage), preserveDraft);
        co_await refreshing;
        co_return !model.isNull();
    }

private:
    QPointer<AppModel> m_model;
    TurnQueue::Turn m_turn;
};
