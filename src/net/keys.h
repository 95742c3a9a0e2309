// Each side's keys travel as one small bitmask per tick. Every key packet repeats all the
// ticks the other side has not yet confirmed (oldest first, at most NetMaxKeyTicks), so a lost,
// late, doubled or reordered packet costs nothing: the next one carries the same ticks again.
// Each packet also confirms how many of the other side's ticks have arrived.
#pragma once

#include "net/protocol.h"

#include <cstdint>
#include <deque>

// This side's keys, kept until the other side confirms them.
class TKeyOutbox {
public:
    // The keys of the next tick (ticks count from 0).
    void Add(uint16_t keys);
    // The other side holds our ticks [0, received). Stale or impossible counts are ignored.
    void Confirm(uint32_t received);
    uint32_t Ticks() const { return confirmed_ + static_cast<uint32_t>(pending_.size()); }
    uint32_t Confirmed() const { return confirmed_; }
    // The packet to send now: the oldest unconfirmed ticks, and `received` as our confirmation
    // of the other side's ticks.
    TNetKeys Packet(uint16_t game, uint32_t received) const;

private:
    uint32_t confirmed_ = 0;
    std::deque<uint16_t> pending_; // ticks confirmed_, confirmed_ + 1, ...
};

// The other side's keys as they arrive.
class TKeyInbox {
public:
    // How far ahead of the first missing tick a packet may reach; beyond it a packet makes no
    // sense (the sender never runs that far ahead unconfirmed) and is refused.
    static constexpr uint32_t Window = 1024;

    // Ticks from `end` on are refused: the sender cannot have read them yet. Its owner moves
    // the limit on as the game goes (a packet counted only from Received() could walk the
    // window forward without end); without one, only the window bounds a packet.
    void Limit(uint32_t end) { limit_ = end; }
    uint32_t Limit() const { return limit_; }
    // Takes a packet's ticks. False (and nothing taken) when the packet reaches beyond the
    // window or the limit, or gives a held tick other keys than before: such a sender is broken.
    bool Take(const TNetKeys& packet);
    // Ticks held without a gap from tick 0 (the confirmation to send back).
    uint32_t Received() const { return received_; }
    // The keys of a tick below Received() that has not been forgotten.
    uint16_t At(uint32_t tick) const;
    // Frees the ticks before `tick` (the game no longer needs them); At() may not ask for them.
    void Forget(uint32_t tick);
    uint32_t Forgotten() const { return base_; }
    // Ticks kept (known or not) from Forgotten() on.
    size_t Held() const { return slots_.size(); }

private:
    uint32_t base_ = 0;     // the first tick still kept
    uint32_t received_ = 0; // the first tick missing
    uint32_t limit_ = UINT32_MAX;
    // Tick base_ + i: its keys in the low 16 bits, bit 16 set once known.
    std::deque<uint32_t> slots_;
};
