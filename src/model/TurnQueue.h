#pragma once

#include <QList>

#include <coroutine>
#include <memory>

// Lets coroutines of one thread take turns at a piece of work: `co_await queue.take()` suspends
// until nobody else holds the turn and gives a Turn that holds it. The turn passes to the next
// waiter, in order, when the holder's Turn is destroyed, however the holder ends (a returned
// value, an exception, a coroutine destroyed while suspended); the waiter resumes from the
// event loop, never from inside the holder. When the queue itself goes away, every waiter
// resumes with an empty Turn and must end without touching the queue's owner.
class TurnQueue {
    struct State {
        bool held = false;
        bool closed = false;
        QList<std::coroutine_handle<>> waiters;
    };

public:
    class Turn {
    public:
        Turn() = default;
        Turn(Turn&& other) noexcept
            : m_state(std::move(other.m_state)) {}
        Turn& operator=(Turn&& other) noexcept;
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        ~Turn() { release(); }

        // False when the queue went away while this turn was awaited.
        explicit operator bool() const { return m_state != nullptr; }

    private:
        friend class TurnQueue;
        explicit Turn(std::shared_ptr<State> state)
            : m_state(std::move(state)) {}
        void release();

        std::shared_ptr<State> m_state;
    };

    class Awaiter {
    public:
        bool await_ready() const noexcept;
        void await_suspend(std::coroutine_handle<> waiter);
        Turn await_resume();

    private:
        friend class TurnQueue;
        explicit Awaiter(std::shared_ptr<State> state)
            : m_state(std::move(state)) {}

        std::shared_ptr<State> m_state;
    };

    TurnQueue();
    ~TurnQueue();
    TurnQueue(const TurnQueue&) = delete;
    TurnQueue& operator=(const TurnQueue&) = delete;

    Awaiter take() { return Awaiter(m_state); }
    bool isHeld() const { return m_state->held; }

private:
    std::shared_ptr<State> m_state;
};
