/*
 * Remembers the last eight pings by sequence number and turns each matching pong into one sample
 * in a ring, over which the two means are taken.
 */
#include "net/timesync.h"

#include <algorithm>
#include <numeric>

TNetPing TNetTimeSync::Ping(int64_t nowMs, uint32_t tick)
{
    const uint32_t seq = nextSeq_++;
    sent_[seq % Samples] = {seq, nowMs};
    return {seq, tick};
}

bool TNetTimeSync::Pong(const TNetPong& pong, int64_t nowMs, uint32_t tick)
{
    TSent& s = sent_[pong.Seq % Samples];
    // A ping eight numbers later reuses the slot, so the number is compared too.
    if (s.At < 0 || s.Seq != pong.Seq || nowMs < s.At)
        return false;
    const double trip = static_cast<double>(nowMs - s.At);
    s.At = -1;
    // A trip of 100 ms adds 3 ticks.
    const double theirs = pong.Tick + trip / 2 * TicksPerSecond / 1000;
    ahead_[static_cast<size_t>(next_)] = static_cast<double>(tick) - theirs;
    trip_[static_cast<size_t>(next_)] = trip;
    next_ = (next_ + 1) % Samples;
    count_ = std::min(count_ + 1, Samples);
    return true;
}

double TNetTimeSync::RoundTripMs() const
{
    return count_ ? std::accumulate(trip_.begin(), trip_.begin() + count_, 0.0) / count_ : 0;
}

double TNetTimeSync::TicksAhead() const
{
    return count_ ? std::accumulate(ahead_.begin(), ahead_.begin() + count_, 0.0) / count_ : 0;
}
