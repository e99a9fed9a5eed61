#include "model/TurnQueue.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace {

// Resumed from the application's event loop: the queue's owner may be gone by then, and the
// resumed coroutine finds that out from its Turn.
void resumeLater(std::coroutine_handle<> waiter) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
}

} // namespace

TurnQueue::TurnQueue()
    : m_state(std::make_shared<State>()) {}

TurnQueue::~TurnQueue() {
    m_state->closed = true;
    for (std::coroutine_handle<> waiter : std::exchange(m_state->waiters, {}))
        resumeLater(waiter);
}

TurnQueue::Turn& TurnQueue::Turn::operator=(Turn&& other) noexcept {
    if (this != &other) {
        release();
        m_state = std::move(other.m_state);
    }
    return *this;
}

void TurnQueue::Turn::release() {
    const std::shared_ptr<State> state = std::exchange(m_state, nullptr);
    if (!state || state->closed)
        return;
    if (state->waiters.isEmpty()) {
        state->held = false;
        return;
    }
    // The turn goes straight to the next waiter, so nobody who arrives meanwhile can take it
    // first.
    resumeLater(state->waiters.takeFirst());
}

bool TurnQueue::Awaiter::await_ready() const noexcept {
    if (m_state->held)
        return false;
    m_state->held = true;
    return true;
}

void TurnQueue::Awaiter::await_suspend(std::coroutine_handle<> waiter) {
    m_state->waiters.append(waiter);
}

TurnQueue::Turn TurnQueue::Awaiter::await_resume() {
    if (m_state->closed)
        return Turn();
    return Turn(m_state);
}
