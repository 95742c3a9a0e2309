// qbgame's command line. Add an option by adding a row to the table in options.cpp and a field
// here that ReadGameOptions fills.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/cmdline.h"
#include "platform/startoptions.h"

struct TGameOptions : TStartOptions {
    bool NoSound = false; // no sound device at all; the game plays silently
    std::string Record;   // --record FILE, absolute; empty when not recording
    std::string Replay;   // --replay FILE, absolute; empty when not replaying
    std::string ReplayAsGiven; // the replay's name as the command line gave it, for messages
    bool Verify = false;  // --verify: the replay runs headless
    std::string Keys;     // --keys SCRIPT (with --record), absolute: a scripted game, headless
    // Network play.
    bool Host = false;        // --host [PORT]: wait for a second player
    bool Join = false;        // --join [HOST[:PORT]]: play with a waiting host
    uint16_t Port = 24750;    // the host's port (0 with --host: any free port)
    std::string JoinAddress;  // empty: the entry screen asks
    int NetDelay = 1;         // --net-delay N: ticks between reading the keys and playing them
    bool NoWindow = false;    // --no-window: a network game without window and sound
    std::string PlayKeys;     // --play-keys FILE, absolute: this side's keys from a recording
    // Across the internet.
    bool NoPortMapping = false; // --no-port-mapping: the host does not ask the router for its port
    std::string Stun;           // --stun HOST[:PORT] or "none"; empty: the settings' or the default list
    bool JoinByCode = false;    // --join CODE: JoinAddress and Port came from an invite code
    uint32_t JoinTicket = 0;    // and the host's ticket with them
    // Tests only, from the environment (see ReadTestEnvironment); never on the command line.
    int TickSpeed = 1;          // QB_TICK_SPEED: the tick loop runs this many times faster
    std::optional<uint64_t> Seed; // QB_SEED: every game started is seeded with it
};

// What the running game was started with (the defaults when started without options).
extern TGameOptions GameOptions;

const std::vector<TCommandOption>& GameOptionTable();

// The end-to-end tests' knobs, read from the environment's values (null when unset):
// QB_TICK_SPEED, a whole number from 1 to 64, runs the same ticks, frames and input that many
// times faster than 60 ticks per second; QB_SEED, a whole number from 0 to 2^64 - 1, seeds the
// random generator as each game starts (a recording keeps it). False, with the reason in `error`,
// for any other value.
bool ReadTestEnvironment(const char* tickSpeed, const char* seed, TGameOptions& options, std::string& error);

// "HOST" or "HOST:PORT" (port 1 to 65535, default 24750); false when it is neither.
bool ParseNetAddress(const std::string& text, std::string& host, uint16_t& port);

// Reads the command line into `options` (and the tests' knobs from the environment). Nothing to return: the game runs; otherwise the exit
// code, after the help, the version or a message on the standard streams.
std::optional<int> ReadGameOptions(int argc, const char* const* argv, TGameOptions& options);
