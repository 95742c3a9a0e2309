// Playing a recording back tick for tick: a session of its own (session.h).
//
// A replay runs the recorded game as the current game: its settings come from the recording
// (the settings store is left alone), the human frogs follow the recorded actions, and Escape
// or a pad's Start ends it. However a replay ends (its last tick, Escape, ABORT GAME in the
// in-game menu), the player's settings store, the live steering and the world's free width
// come back. While it runs, each level's result table is also written as plain UTF-8 lines (by
// default to standard output), as while a game is recorded.
#pragma once

#include <cstdint>
#include <string>

#include "shell/replay_file.h"
#include "shell/session.h"

// Starts `replay` as the current game; Config must exist. `headless`: Escape and a pad's Start
// are not watched.
void BeginReplay(const TReplay& replay, bool headless);
// Ends a running replay and shows the title.
void EndReplay();
bool ReplayRunning();
// The first world tick after which the pond differed from the recording's hashes; -1 while
// none did (a recording without hashes never differs).
int64_t ReplayDivergedAt();
// The group of state (a TStateGroup) that differed first at that tick; -1 while none did.
int ReplayDivergedGroup();

// --replay FILE --verify: the whole recording without a window, sound or pacing. Returns the
// exit code: 0 when it ran as recorded, 1 when the pond went differently (said on stderr).
int VerifyReplay(const TReplay& replay, const std::string& name);
