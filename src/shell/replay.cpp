#include "shell/replay.h"

#include <cstdio>

#include "config/config.h"
#include "flow/game.h"
#include "flow/state_hash.h"
#include "menus/menus.h"
#include "platform/keyboard.h"
#include "shell/shell.h"
#include "world/control.h"

namespace {

class TReplaySession final : public TSession {
public:
    TReplay Replay;
    bool Headless = false;
    uint32_t Game = 0; // the replayed game's number
    int64_t Played = 0; // world ticks replayed
    int64_t DivergedAt = -1;
    int DivergedGroup = -1; // the first group of state that differed there

    void Tick() override
    {
        // The replayed game went some other way than by its end or Escape: the title already
        // shows, the rest is given back, and the menu has its tick.
        if (RunningGame() != Game) {
            EndReplay();
            if (Winieta)
                Winieta->Step();
            return;
        }
        if (!Gra->Running) {
            if (Winieta)
                Winieta->Step();
            return;
        }
        // Escape or a pad's Start ends a replay, never opening the in-game menu.
        if (Played >= Replay.Ticks || (!Headless && EscapePressed())) {
            EndReplay();
            return;
        }
        StepGame(Replay.ActionsAt(Played), false);
        Check(++Played);
    }

    void AbortChosen() override { EndReplay(); }

private:
    void Check(int64_t t)
    {
        if (DivergedAt >= 0)
            return;
        const auto it = Replay.Checks.find(t);
        if (it == Replay.Checks.end())
            return;
        TStateHash recorded;
        recorded.Groups = it->second;
        const int group = recorded.FirstDifference(HashWorldState());
        if (group >= 0) {
            DivergedAt = t;
            DivergedGroup = group;
        }
    }
};

TReplaySession* replaySession = nullptr;
// What the last replay found, kept after it ends.
int64_t lastDivergedAt = -1;
int lastDivergedGroup = -1;

} // namespace

void BeginReplay(const TReplay& replay, bool headless)
{
    EndReplay();
    replaySession = new TReplaySession;
    replaySession->Replay = replay;
    replaySession->Headless = headless;
    lastDivergedAt = -1;
    lastDivergedGroup = -1;
    SetSession(replaySession);
    TGameStart start;
    start.Settings = replay.Settings;
    start.Seed = replay.Seed;
    start.PrintTables = true;
    replaySession->Game = BeginGame(start);
    SteerFromRecording(true, 0);
}

void EndReplay()
{
    if (!replaySession)
        return;
    SteerFromRecording(false);
    // The game still runs (its end, Escape, the program closing): the title takes its place.
    if (RunningGame() == replaySession->Game)
        EndGame();
    lastDivergedAt = replaySession->DivergedAt;
    lastDivergedGroup = replaySession->DivergedGroup;
    SetSession(nullptr);
    delete replaySession;
    replaySession = nullptr;
}

bool ReplayRunning() { return replaySession != nullptr; }

int64_t ReplayDivergedAt() { return replaySession ? replaySession->DivergedAt : lastDivergedAt; }

int ReplayDivergedGroup() { return replaySession ? replaySession->DivergedGroup : lastDivergedGroup; }

int VerifyReplay(const TReplay& replay, const std::string& name)
{
    // Nothing is read from or written to the player's settings: the store lives in memory.
    Config = new TConfig("Quonbrel.cfg", "");
    Inp.UseInjectedState(true);
    StartUpHeadless(false);
    BeginReplay(replay, true);
    while (ReplayRunning())
        ProcessTick();
    const int64_t diverged = ReplayDivergedAt();
    const int group = ReplayDivergedGroup();
    delete Config;
    Config = nullptr;
    if (diverged >= 0) {
        std::fprintf(stderr, "qbgame: %s: the game went differently from the recording by tick %lld, first in the %s\n",
                     name.c_str(), static_cast<long long>(diverged),
                     StateGroupName(static_cast<TStateGroup>(group)));
        return 1;
    }
    return 0;
}
