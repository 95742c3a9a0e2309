/*
 * Runs a game from level to level: builds the pond, releases flies until the level's goal is met,
 * then holds a score table until the next level is due. NewGame fills the slots from the settings
 * and starts the first level; from then on Step moves the game along by calling FinishLevel and
 * StartNextLevel itself. Slots carry scores and colours across levels, while frogs, pads, flies,
 * particles and ripples live in global lists that are emptied before a level is built. Niebo is
 * used without a null test, so the sky must exist before NewGame.
 */
#include "flow/game.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "audio/oggplayer.h"
#include "audio/sounds.h"
#include "config/config.h"
#include "flow/particles.h"
#include "flow/ripples.h"
#include "flow/sky.h"
#include "flow/tick.h"
#include "graphics/screen.h"
#include "world/control.h"
#include "world/flies.h"
#include "world/frogs.h"
#include "world/helpers.h"
#include "world/pads.h"

TGra* Gra = nullptr;
TGameHooks GameHooks;

const TColor4 FrogColors[14] = {
    {0.0f, 0.5f, 0.0f, 1}, {0.1f, 0.9f, 0.0f, 1}, {1.0f, 0.1f, 0.7f, 1}, {0.7f, 0.1f, 1.0f, 1},
    {0.9f, 0.5f, 0.6f, 1}, {1.0f, 1.0f, 0.0f, 1}, {0.6f, 0.4f, 0.0f, 1}, {0.9f, 0.5f, 0.0f, 1},
    {0.5f, 0.3f, 0.0f, 1}, {0.1f, 0.5f, 1.0f, 1}, {0.0f, 0.1f, 0.5f, 1}, {0.9f, 0.9f, 0.9f, 1},
    {0.3f, 0.3f, 0.3f, 1}, {0.02f, 0.02f, 0.02f, 1},
};

int DefaultFrogColor(int n) { return n >= 1 && n <= 6 ? n - 1 : 0; }
// Frog 1 gets 0, the first human player; frogs 2 to 6 get 2, which NewGame turns into a computer
// frog of AILevel 0.
int DefaultFrogControl(int n) { return n >= 2 && n <= 6 ? 2 : 0; }

namespace {

constexpr int ResultHold = 600;

// Without a store (some tests) every setting reads as its default.
int32_t ReadInteger(const char* key, int32_t def) { return Config ? Config->GetInteger("Game", key, def) : def; }
bool ReadBoolean(const char* key, bool def) { return Config ? Config->GetBoolean("Game", key, def) : def; }

std::string FrogKey(const char* format, int n)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, format, n);
    return buf;
}

// Nearest integer, halves to the even neighbour.
int32_t RoundEven(double v) { return static_cast<int32_t>(RoundHalfEven(v)); }

// Unused trailing zeros are harmless, as printf ignores arguments beyond those its format asks
// for.
std::string Format(const char* format, int a, int b = 0, int c = 0)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, format, a, b, c);
    return buf;
}

} // namespace

int32_t StoredFrogCount() { return std::clamp(ReadInteger("NumberOfFrogs", 2), 1, MaxFrogs); }

int32_t StoredStartingLevel() { return std::clamp(ReadInteger("StartingLevel", 1), 1, MaxLevel); }

int32_t StoredFrogColor(int n)
{
    const int32_t color = ReadInteger(FrogKey("Frog%d_color", n).c_str(), DefaultFrogColor(n));
    // A bad colour falls back to 0 instead of the nearer end: 14 gives 0, not 13.
    return color < 0 || color > 13 ? 0 : color;
}

int32_t StoredFrogControl(int n)
{
    return std::clamp(ReadInteger(FrogKey("Frog%d_control", n).c_str(), DefaultFrogControl(n)), 0, 4);
}

// Flies go first because a fly's destructor walks the frog list, so the frogs must still be there.
void ClearWorld()
{
    Muchy.clear();
    Zaby.clear();
    Liscie.clear();
    Particles.clear();
    Ripples.clear();
}

void TGra::NewGame(int frogCount)
{
    if (OggPlayer)
        OggPlayer->Stop();
    // The count and the starting level come from the settings file, which may have been
    // edited by hand: outside their ranges a level could never end (a goal of neither kind).
    FrogCount = std::clamp(frogCount, 1, MaxFrogs);
    Slots.assign(static_cast<size_t>(FrogCount), TFrogSlot{});
    for (int i = 0; i < FrogCount; ++i) {
        TFrogSlot& slot = Slots[i];
        int n = i + 1;
        slot.LevelScore = 0;
        slot.TotalScore = 0;
        const int color = StoredFrogColor(n);
        slot.Color = FrogColors[color];
        slot.ColorIndex = color;
        const int control = StoredFrogControl(n);
        slot.Control = control;
        // Controls 0 and 1 become human players 1 and 2; controls 2, 3 and 4 become computer frogs
        // of AILevel 0, 1 and 2.
        if (control <= 1) {
            slot.Human = true;
            slot.PlayerNumber = control + 1;
            slot.AILevel = 0;
        } else {
            slot.Human = false;
            slot.PlayerNumber = 0;
            slot.AILevel = control - 2;
        }
    }
    Running = true;
    // Read once: a tick reads no settings, so a game keeps the choice it started with.
    CollisionSetting = ReadBoolean("FrogsCollision", true);
    // One below the first level, because StartNextLevel adds one: a stored 5 is 4 here, and also
    // when the Started hook runs.
    Level = StoredStartingLevel() - 1;
    if (GameHooks.Started)
        GameHooks.Started(*this);
    StartNextLevel();
}

void TGra::StartNextLevel()
{
    // Past the last level the game stays on it: after 39 comes 39 again.
    Level = std::min(Level + 1, MaxLevel);
    TickEffects().LevelStarted(Level);
    TickEffects().StopSound(SndRain);
    ClearWorld();

    // Levels 1, 2, 3, 4 give seasons 0, 1, 2, 3, and level 5 is back at 0. The season picks the
    // background (7 to 10) and the ranges for flies and weather below.
    int season = (Level + 3) % 4;
    Niebo->Season = static_cast<uint8_t>(season);
    Niebo->Background = 7 + season;
    switch (season) {
    case 0:
        MaxFlies = 7 + RandomInt(9);
        Niebo->Weather = RandomInt(5) == 0 ? 1 : 0;
        break;
    case 1:
        MaxFlies = 3 + RandomInt(5);
        Niebo->Weather = RandomInt(2) == 0 ? 1 : 0;
        break;
    case 2:
        MaxFlies = 2 + RandomInt(3);
        Niebo->Weather = RandomInt(3) == 0 ? 0 : 2;
        break;
    default:
        MaxFlies = 3 + RandomInt(4);
        Niebo->Weather = RandomInt(3) == 0 ? 1 : 0;
        break;
    }
    // Rain or snow forces an overcast sky; a dry level has one chance in eight. The draw is
    // skipped when Weather is not 0, so the order of the two tests affects later random numbers.
    Niebo->Overcast = Niebo->Weather != 0 || RandomInt(8) == 0;
    Niebo->SetupSeason();
    Niebo->ResetTime();

    // Fewer pads are larger: 2 pads of radius 100..200 down to 6 pads of radius 50.
    int h = RandomInt(5);
    double base = 100 - 20 * h;
    for (int p = 0; p < h + 2; ++p) {
        // With h = 0 the base is 100 and two pads get 100 to 200. With h = 4 the base is 20, so 20
        // to 40 is raised to 50 for all six pads.
        double radius = std::max(base + RandomFloat() * base, 50.0);
        Liscie.push_back(TLisc::CreateRandom(radius));
    }
    SpreadPads();

    for (int i = 0; i < FrogCount; ++i) {
        // The frog's constructor draws random numbers itself, so moving it past the choice of pad
        // would change the sequence of draws.
        auto frog = std::make_unique<TZaba>();
        frog->Number = i;
        frog->Color = Slots[i].Color;
        const TLisc& pad = *Liscie[RandomInt(static_cast<int>(Liscie.size()))];
        double x = 0;
        // Tries again while x falls outside the play width, which a pad near the edge can cause;
        // after 101 misses the last x stands.
        for (int attempt = 0; attempt < 101; ++attempt) {
            x = pad.X + RandomFloat() * pad.Radius;
            if (x >= 0 && x <= PlayWidth)
                break;
        }
        frog->X = x;
        frog->Y = pad.Y + RandomFloat() * pad.Radius;
        Zaby.push_back(std::move(frog));
    }

    Niebo->BuildAmbience();
    // 1 exactly on every third level.
    Goal = static_cast<uint8_t>(RoundEven(2.0 * Level / 3.0 + 1) % 2);
    FrogsCollision = CollisionSetting;

    FliesLeft = Goal == 1 ? EatAllFlyCount(MaxFlies, Level, FrogCount) : 0;
    // Level 1 flies at 0.4 and level 39 at 8.0, still under the cap of 10.
    FlySpeed = std::min((Level - 1) * 0.2 + 0.4, 10.0);

    ShowMessages({MakeLine(Format("LEVEL %d", Level), 1, 1, 1, 1),
                  MakeLine(Goal == 1 ? "EAT ALL FLIES" : "EAT FLIES BEFORE THE NIGHT", 1, 1, 1, 1)});
    // Level scores are cleared here and not in FinishLevel, so they stay readable while the result
    // table is up.
    for (TFrogSlot& slot : Slots)
        slot.LevelScore = 0;
    if (Niebo->Weather == 1)
        TickEffects().Sound(SndRain, false, 0, 0, 0, 0);
    LevelFinished = false;
}

int32_t TGra::EatAllFlyCount(int32_t maxFlies, int32_t level, int32_t frogCount)
{
    // The cap comes before the scaling by frogs, so the result can exceed maxFlies + 30. With 4
    // flies at level 39, 45 is capped to 34, and six frogs make it 68.
    int32_t count = std::min(RoundEven(maxFlies * 1.5 + level), maxFlies + 30);
    if (frogCount >= 3)
        count = RoundEven(static_cast<double>(count) * frogCount / 3.0);
    return count;
}

// Adds the level's scores to the totals before building the table, so the totals shown include
// this level. Step calls it only while LevelFinished is false, which keeps a level from being
// added twice.
void TGra::FinishLevel()
{
    LevelFinished = true;
    for (TFrogSlot& slot : Slots)
        slot.TotalScore += slot.LevelScore;

    std::vector<TTxtLinia> lines;
    lines.push_back(MakeLine(Format("LEVEL %d FINISHED", Level), 1, 1, 1, 1));

    // A bubble sort that swaps only on a strictly greater score keeps ties in frog order.
    std::vector<std::pair<int32_t, int>> order;
    // Sorts pairs of score and slot index, leaving Slots in frog order, which frog numbers index.
    // Scores 3, 5, 3 list frogs 2, 1, 3.
    for (int i = 0; i < static_cast<int>(Slots.size()); ++i)
        order.emplace_back(Slots[i].LevelScore, i);
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (size_t j = 0; j + 1 < order.size(); ++j) {
            // With >= here, two equal scores would swap on each pass and the loop would not end.
            if (order[j + 1].first > order[j].first) {
                std::swap(order[j], order[j + 1]);
                swapped = true;
            }
        }
    }
    for (size_t k = 0; k < order.size(); ++k) {
        const TFrogSlot& slot = Slots[order[k].second];
        // 0xA9 is the font's copyright sign, the frog's mark in the table.
        lines.push_back(MakeLine(Format("%d) \xA9 %d POINTS (TOTAL %d)", static_cast<int>(k + 1), slot.LevelScore,
                                        slot.TotalScore),
                                 slot.Color.R, slot.Color.G, slot.Color.B, 1));
    }
    ShowMessages(lines);
    NextLevelDelay = ResultHold;
    TickEffects().ResultTable(lines);
}

void TGra::Step()
{
    if (NextLevelDelay > 0)
        --NextLevelDelay;
    if (!LevelFinished) {
        Niebo->Tick();
        // The tests run left to right, so the one-in-a-hundred draw happens only while there is
        // room for another fly. Reordering them would change the random sequence.
        if (static_cast<int>(Muchy.size()) < MaxFlies && RandomInt(100) == 0 &&
            ((Goal == 1 && FliesLeft > 0) || (Goal == 0 && !Niebo->IsNight()))) {
            Muchy.push_back(TMucha::CreateRandom());
            if (Goal == 1)
                --FliesLeft;
        }
        // An eat-all level ends once no fly is left to release and none is alive; the other kind
        // ends at nightfall, whatever flies remain.
        if ((Goal == 1 && FliesLeft == 0 && Muchy.empty()) || (Goal == 0 && Niebo->IsNight()))
            FinishLevel();
    } else {
        // FinishLevel sets the delay after this tick's countdown, so the next level starts 600
        // steps later.
        if (NextLevelDelay <= 0)
            StartNextLevel();
        // Keeps the result table (and the next level's first lines) fully visible.
        MessageTimer = 100;
    }
    // Outside the branch above, so rain and snow keep falling behind the result table.
    if (Niebo->Weather == 2)
        SpawnSnow();
    else if (Niebo->Weather == 1)
        SpawnRain();
    if (MessageTimer > 0)
        --MessageTimer;
    Niebo->PlayAmbience();
}

// Weather and particle kind number these the other way round: Weather 2 spawns kind 1, snow, and
// Weather 1 spawns kind 2, rain. Flakes start at a vertical speed of -0.25 to -0.75, raindrops at
// -5 to -15.
void TGra::SpawnSnow()
{
    int count = 1 + RandomInt(2);
    for (int i = 0; i < count; ++i) {
        double s = RandomFloat();
        double x = RandomInt(PlayWidth);
        double vx = (RandomFloat() - 0.5) * 1.0;
        double vy = -(RandomFloat() + 0.5) * 5 * 0.1;
        Particles.push_back(std::make_unique<TParticle>(1, x, 510.0, vx, vy, 4 * s + 1.5));
    }
}

void TGra::SpawnRain()
{
    int count = 1 + RandomInt(2);
    for (int i = 0; i < count; ++i) {
        double s = RandomFloat();
        double x = RandomInt(PlayWidth);
        double vx = (RandomFloat() - 0.5) * 0.7;
        double vy = -(RandomFloat() + 0.5) * 5 * 2;
        Particles.push_back(std::make_unique<TParticle>(2, x, 510.0, vx, vy, 10 * s + 1.5));
    }
}

void TGra::ShowMessages(const std::vector<TTxtLinia>& lines)
{
    Messages = lines;
    MessageTimer = 300;
}

TTxtLinia TGra::MakeLine(const std::string& text, float r, float g, float b, float a)
{
    return TTxtLinia{text, TColor4{r, g, b, a}};
}
