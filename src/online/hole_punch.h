// Hole punching from the host's side: once given a joiner's answer code, the host sends to the
// joiner's address from the game's socket for a while, so that its own router lets the joiner's
// packets in and the joiner's router takes the host's for answers.
#pragma once

#include <cstdint>
#include <vector>

#include "online/public_address.h"

class THolePunch {
public:
    // The datagram sent: a STUN indication with a random transaction id, which the joiner's
    // side takes as STUN's and drops.
    THolePunch();
    // Sends to `address` on `port` from the next Step on.
    void Aim(uint32_t address, uint16_t port);
    // Once per tick: a datagram when one is due, until the time is up or the joiner is here.
    void Step(int64_t nowMs, bool connected, const TDatagramSend& send);

    // How long, and how often.
    static constexpr int64_t ForMs = 10000;
    static constexpr int64_t EveryMs = 100;

private:
    std::vector<uint8_t> datagram_;
    uint32_t address_ = 0;
    uint16_t port_ = 0;
    bool pending_ = false;
    int64_t until_ = 0;
    int64_t next_ = 0;
};
