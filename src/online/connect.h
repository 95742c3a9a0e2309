// The program's connections over ENet: the host's port, and a joiner's attempt at a host,
// each with what reaching the other side across the internet adds (internet.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "online/run.h"

// The host's run on the port of `setup.Options`; null with the reason when it cannot be used.
std::unique_ptr<TNetRun> OpenHostRun(TNetRunSetup setup, std::string& error);
// Where a joiner goes: an address and port, and the ticket when it is known (from an invite
// code, or a host found on the local network); without one the host is asked for it first.
struct TJoinTarget {
    std::string Host;
    uint16_t Port = 0;
    bool ByCode = false; // from an invite code: tried for longer, and helped by an answer code
    std::optional<uint32_t> Ticket;
};

// A joiner's run trying `target`; null with the reason when it cannot even be tried.
std::unique_ptr<TNetRun> OpenJoinRun(const TJoinTarget& target, TNetRunSetup setup, std::string& error);
