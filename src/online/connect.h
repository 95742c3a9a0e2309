// The program's connections over ENet: the host's port, and a joiner's attempt at a host,
// each with what reaching the other side across the internet adds (internet.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "online/run.h"

// The host's run on the port of `setup.Options`; null with the reason when it cannot be used.
std::unique_ptr<TNetRun> OpenHostRun(TNetRunSetup setup, std::string& error);
// A joiner's run trying `host` on `port` (`byCode`: from an invite code, so tried for longer
// and helped by an answer code); null with the reason when it cannot even be tried.
std::unique_ptr<TNetRun> OpenJoinRun(const std::string& host, uint16_t port, bool byCode, TNetRunSetup setup,
                                     std::string& error);
