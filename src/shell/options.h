// qbgame's command line. Add an option by adding a row to the table in options.cpp and a field
// here that ReadGameOptions fills.
#pragma once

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
};

// What the running game was started with (the defaults when started without options).
extern TGameOptions GameOptions;

const std::vector<TCommandOption>& GameOptionTable();

// Reads the command line into `options`. Nothing to return: the game runs; otherwise the exit
// code, after the help, the version or a message on the standard streams.
std::optional<int> ReadGameOptions(int argc, const char* const* argv, TGameOptions& options);
