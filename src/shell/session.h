// One owner for a game's life, whoever plays it: the player at the keys, a replay or a network
// game. A game is begun, stepped, recorded and ended here only, so a new game always ends the
// one before it first (its settings store given back, its recording closed), every game gets
// the seed it was meant to have, and a recording knows its game by the game's number.
//
// What plays is a session: the shell runs the loop and draws, and hands the game-or-menu part
// of each process tick to the current session (local play, unless a replay or a network game
// has put itself in).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/replay_file.h"

class TConfig;
struct TTxtLinia;

class TSession {
public:
    virtual ~TSession() = default;
    // The game or menu part of one process tick.
    virtual void Tick() = 0;
    // START NEW GAME on the title.
    virtual void StartChosen();
    // ABORT GAME in the in-game menu.
    virtual void AbortChosen();
    // The window lost the focus: a running game opens the in-game menu, as Escape does.
    virtual void FocusLost();
    // The other player plays on: the window keeps drawing in the background.
    virtual bool PlaysInBackground() const { return false; }
};

// Local play: the players' keys step the game, Escape opens the in-game menu.
class TLocalSession : public TSession {
public:
    void Tick() override;
};

// Puts `session` in charge of the ticks (null: local play again). It must outlive its turn.
void SetSession(TSession* session);
TSession& CurrentSession();
// The game-or-menu part of one process tick, ProcessTick's: a game that went without EndGame
// (Gra deleted elsewhere, as the menus do when no hook ends their game) gives back what it
// borrowed first, then the current session ticks.
void SessionTick();

struct TGameStart {
    // None: the player's store. Else the game settings (a replay's or the network host's): the
    // game reads a store of its own, the player's with these in it, and the world keeps their
    // width until the game ends.
    std::optional<TReplaySettings> Settings;
    // None: the tests' fixed seed if there is one, else a recorded game's from the clock, else
    // the generator goes on as it stands.
    std::optional<uint64_t> Seed;
    // The volumes chosen in the in-game menu go back into the player's store at the end.
    bool KeepVolumes = false;
    // Each level's result table is printed (see SetTableOutput).
    bool PrintTables = false;
};

// Ends the running game (as EndGame does, without the title), then makes the new one in Gra
// and returns its number (counted from 1).
uint32_t BeginGame(const TGameStart& start);
// The running game ends: its recording closes, the player's store comes back, the world's
// width is let go and, when `showTitle`, the title shows. Nothing when no game runs.
void EndGame(bool showTitle = true);
// The number of the game in Gra; 0 while there is none.
uint32_t RunningGame();
// One world tick of the running game with `actions`; `escape` then opens the in-game menu (or
// stops a game without one). A recorded game's tick is written with the state it leaves.
void StepGame(uint16_t actions, bool escape);
// A network game records its ticks once they are confirmed, while the pond has moved on: the
// tick's actions and, after every ReplayCheckInterval-th tick, the hashes the state had then.
void RecordTick(uint16_t actions, const TReplayHashes* check);
// The player's own store, also while a game reads a store of its own.
TConfig* PlayerStore();

// How big the view is (in pixels) when the world's width is held or let go: the window's
// drawable; without a window (null) a client of 800 x 600.
void SetViewSize(std::function<void(int& w, int& h)> size);
// Holds the world's width (0 lets it go) and makes the projection again for the view.
void HoldWidth(int32_t width);

// Every game started from now on draws its random numbers from `seed` (and a recording keeps
// it), as a replay's game does from the recorded one: tests ask for a level they know.
void SeedEveryGame(std::optional<uint64_t> seed);

// Records the next game started into `path` (through "<path>.part"), whose file is made now:
// false with the reason when it cannot be. The recording ends with that game.
bool StartRecordingTo(const std::string& path, std::string& error);
// Closes the recording (the program is closing); nothing when none runs.
void EndRecording();
bool RecordingRunning();

// A result table's lines as a recording or replay prints them.
void PrintResultTable(const std::vector<TTxtLinia>& lines);
// Where the result tables' lines go (one call per line, without the line break); tests catch
// them. Null restores standard output.
void SetTableOutput(std::function<void(const std::string&)> sink);
