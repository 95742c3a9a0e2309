// Time sync: from pings and pongs, how many ticks this side runs ahead of the other. The side
// that is ahead slows a little until both are even, so rollbacks stay short.
//
// A pong carries the other side's tick when it answered; half the round trip later, on
// arrival, the other side has moved on by that much, so
//     ahead = my tick now - (their tick + round trip / 2 in ticks).
// The estimate is the mean of the last few samples; a one-sided delay skews it, as in any
// scheme that only sees round trips.
#pragma once

#include "net/protocol.h"

#include <array>
#include <cstdint>

class TNetTimeSync {
public:
    static constexpr int Samples = 8;
    static constexpr double TicksPerSecond = 60;

    // The ping to send now (`nowMs` on any steady clock, `tick` this side's current tick).
    TNetPing Ping(int64_t nowMs, uint32_t tick);
    // This side's answer to the other's ping.
    static TNetPong Answer(const TNetPing& ping, uint32_t tick) { return {ping.Seq, tick}; }
    // Takes the other side's answer; false (and ignored) when it answers none of the last few
    // pings still waiting, or answers one twice.
    bool Pong(const TNetPong& pong, int64_t nowMs, uint32_t tick);

    bool Known() const { return count_ > 0; }
    double RoundTripMs() const;
    // Positive: this side is ahead by that many ticks.
    double TicksAhead() const;

private:
    struct TSent {
        uint32_t Seq = 0;
        int64_t At = -1; // -1: answered or never used
    };
    uint32_t nextSeq_ = 1;
    std::array<TSent, Samples> sent_{};
    std::array<double, Samples> ahead_{};
    std::array<double, Samples> trip_{};
    int count_ = 0;
    int next_ = 0;
};
