// A simulated connection for tests: two transports joined by a wire on a virtual clock, with
// delay, jitter, loss, duplicates and reordering, each configurable, drawn from a fixed seed
// (the same options and the same calls give the same run).
//
// The channels behave as ENet's do on top of that wire: a reliable packet that is lost is sent
// again after a resend time and arrives once and in order; a key packet that is lost stays lost,
// and (when Sequenced) one older than a packet already delivered, or a second copy, is dropped.
#pragma once

#include "net/transport.h"

#include <cstdint>
#include <memory>
#include <random>

struct TSimLinkOptions {
    int DelayMs = 0;         // one way
    int JitterMs = 0;        // each packet's delay varies by up to this much either way
    double Loss = 0;         // share of datagrams lost
    double Duplicate = 0;    // share of key packets delivered twice
    double Reorder = 0;      // share of key packets held back long enough for later ones to pass
    bool Sequenced = true;   // false: reordered and doubled key packets reach the receiver as they come
    int TimeoutMs = 3000;    // after Cut(), how long each end takes to notice
    uint32_t Seed = 1;
};

// Counts of one end's sending.
struct TSimLinkStats {
    uint64_t Packets = 0;    // handed to Send while connected
    uint64_t Bytes = 0;      // their payload bytes
    uint64_t Lost = 0;       // datagrams the wire dropped (resent ones included)
    uint64_t Duplicated = 0;
    uint64_t Reordered = 0;
};

class TSimLink {
public:
    explicit TSimLink(const TSimLinkOptions& options = {});
    ~TSimLink();
    TSimLink(const TSimLink&) = delete;
    TSimLink& operator=(const TSimLink&) = delete;

    TNetTransport& Host();
    TNetTransport& Joiner();
    const TSimLinkStats& HostStats() const;
    const TSimLinkStats& JoinerStats() const;

    // Opens the connection: each end gets its Connected event after the one-way delay.
    void Connect();
    // The wire goes dead without a word, as when one machine vanishes: nothing more arrives and
    // each end gets Disconnected (TimedOut) after TimeoutMs.
    void Cut();
    // Moves the virtual clock on; events fall due as it passes their time.
    void Advance(int64_t ms);
    int64_t Now() const { return now_; }

private:
    class TEnd;
    friend class TEnd;
    void Carry(TEnd& from, TNetChannel channel, std::span<const uint8_t> data);
    int OneWay();
    bool Chance(double p);

    TSimLinkOptions options_;
    std::mt19937 rng_;
    int64_t now_ = 0;
    bool cut_ = false;
    std::unique_ptr<TEnd> ends_[2];
};
