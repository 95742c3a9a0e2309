/*
 * Keeps the seat's state and the time it began: the events move the state, and Check, given the
 * clock, turns time spent in a state into an action.
 */
#include "online/gate.h"

void TSeatGate::Connected(int64_t nowMs)
{
    state_ = TState::Connected;
    since_ = nowMs;
    greeted_ = false;
}

bool TSeatGate::Ended()
{
    const bool player = greeted_ || !host_;
    const bool refused = state_ == TState::Refused;
    state_ = TState::Empty;
    greeted_ = false;
    // After a refusal the refusal was the news.
    return player && !refused;
}

bool TSeatGate::Greeted()
{
    if (state_ != TState::Connected)
        return false;
    state_ = TState::Greeted;
    greeted_ = true;
    return true;
}

bool TSeatGate::Refused(int64_t nowMs)
{
    if (state_ == TState::Refused)
        return false;
    state_ = TState::Refused;
    since_ = nowMs;
    return true;
}

TSeatGate::TAction TSeatGate::Check(int64_t nowMs, bool connected)
{
    if (!connected)
        return TAction::None;
    // Moving to Refused makes this answer come once and restarts the clock: connected at 0 and
    // silent, NeverGreeted comes at 5000 and, on a host, LetGo from 6000 if still connected.
    if (state_ == TState::Connected && nowMs - since_ >= NetHelloTimeoutMs) {
        state_ = TState::Refused;
        since_ = nowMs;
        return TAction::NeverGreeted;
    }
    if (state_ == TState::Refused && host_ && nowMs - since_ >= NetRefuseLingerMs)
        return TAction::LetGo;
    return TAction::None;
}
