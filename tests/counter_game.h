// A game of one number for the network session's tests and fuzzer: the session's saving,
// loading and hashing without the pond, so that only the conversation is under test.
#pragma once

#include <array>
#include <cstdint>

#include "flow/rollback.h"

class TCounterGame final : public TRollbackGame {
public:
    void SaveState(int slot) override { slots_.at(static_cast<size_t>(slot)) = state_; }
    void LoadState(int slot) override { state_ = slots_.at(static_cast<size_t>(slot)); }
    void AdvanceTick(uint16_t actions) override { state_ = state_ * 6364136223846793005u + actions + 1442695040888963407u; }
    uint32_t StateHash() override { return static_cast<uint32_t>(state_ >> 32); }

private:
    uint64_t state_ = 0;
    std::array<uint64_t, MaxLead + 2> slots_{};
};
