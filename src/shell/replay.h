// Recording a game and playing it back tick for tick.
//
// A recording starts with the first game started from the title and ends when that game is
// aborted or the program closes. A replay runs the recorded game as the current game: its
// settings come from the recording (the settings store is left alone), the human frogs follow
// the recorded actions, and Escape or a pad's Start ends it. However a replay ends (its last
// tick, Escape, ABORT GAME in the in-game menu), the player's settings store, the live steering
// and the world's free width come back. While either runs, each level's result table is
// also written as plain UTF-8 lines (by default to standard output).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/replay_file.h"

struct TTxtLinia;

// Every game started from now on draws its random numbers from `seed` (and a recording keeps
// it), as a replay's game does from the recorded one: tests ask for a level they know. Nothing
// gives the games their seeds from the running generator again.
void SeedEveryGame(std::optional<uint64_t> seed);

// Records the next game started into `path` (through "<path>.part"), whose file is made now:
// false with the reason when it cannot be.
bool StartRecordingTo(const std::string& path, std::string& error);
// Closes the recording (the game was aborted or the program is closing); nothing when none runs.
void EndRecording();
bool RecordingRunning();

// Starts `replay` as the current game; Config must exist. `headless`: no window to fit.
void BeginReplay(const TReplay& replay, bool headless);
// Ends a running replay and shows the title.
void EndReplay();
bool ReplayRunning();
// The first world tick after which the pond differed from the recording's hashes; -1 while
// none did (a recording without hashes never differs).
int64_t ReplayDivergedAt();
// The group of state (a TStateGroup) that differed first at that tick; -1 while none did.
int ReplayDivergedGroup();

// ProcessTick asks before each world tick: false when the world must not step (the replay has
// ended); else `actions` are the tick's (the recording's in a replay, the players' otherwise).
// Afterwards it reports the tick done.
bool BeforeWorldTick(uint16_t& actions);
void AfterWorldTick();
// A network game records its ticks once they are confirmed, while the pond has moved on: the
// tick's actions and, after every ReplayCheckInterval-th tick, the hashes the state had then.
void RecordConfirmedTick(uint16_t actions, const TReplayHashes* check);
// A result table's lines as a recording or replay prints them.
void PrintResultTable(const std::vector<TTxtLinia>& lines);
// Called at the start of every process tick: notices a recorded or replayed game that has gone.
void WatchRecordedGame();

// Where the result tables' lines go (one call per line, without the line break); tests catch
// them. Null restores standard output.
void SetTableOutput(std::function<void(const std::string&)> sink);

// --replay FILE --verify: the whole recording without a window, sound or pacing. Returns the
// exit code: 0 when it ran as recorded, 1 when the pond went differently (said on stderr).
int VerifyReplay(const TReplay& replay, const std::string& name);
