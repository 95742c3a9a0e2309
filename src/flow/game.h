// The game: levels, goals, scores, the release of flies and the result table.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "graphics/color.h"

struct TFrogSlot {
    int32_t LevelScore = 0;
    int32_t TotalScore = 0;
    TColor4 Color{0, 0, 0, 1};
    bool Human = false;
    int32_t PlayerNumber = 0; // 1 or 2 for a human frog, 0 for a computer frog
    int32_t AILevel = 0;      // 0 easy, 1 medium, 2 hard; 0 for a human frog
    int32_t ColorIndex = 0;   // into FrogColors
    int32_t Control = 0;      // the settings' control value it was made from
};

struct TTxtLinia {
    std::string Text;
    TColor4 Color;
};

extern const TColor4 FrogColors[14];
int DefaultFrogColor(int n);
int DefaultFrogControl(int n);

// The game settings as a game plays them and the menus show them. The file may have been
// edited by hand, so each value is brought into its range before anything counts with it.
constexpr int MaxFrogs = 6;
constexpr int MaxLevel = 39;
int32_t StoredFrogCount();       // NumberOfFrogs, 1..6
int32_t StoredStartingLevel();   // StartingLevel, 1..39
int32_t StoredFrogColor(int n);  // an index into FrogColors; outside 0..13 it is 0
int32_t StoredFrogControl(int n); // 0..4, the nearer end when outside

class TGra {
public:
    TGra() = default;

    void NewGame(int frogCount);
    void StartNextLevel();
    void FinishLevel();
    void Step();
    void SpawnSnow();
    void SpawnRain();
    void ShowMessages(const std::vector<TTxtLinia>& lines);
    static TTxtLinia MakeLine(const std::string& text, float r, float g, float b, float a);
    // Flies to release on an eat-all-flies level: MaxFlies x 1.5 + level, rounded half to
    // even, at most MaxFlies + 30, then scaled by frogs / 3 for three frogs or more.
    static int32_t EatAllFlyCount(int32_t maxFlies, int32_t level, int32_t frogCount);

    bool Running = false;
    int32_t FrogCount = 0;
    std::vector<TFrogSlot> Slots;
    int32_t Level = 0;
    int32_t MaxFlies = 0;
    int32_t FliesLeft = 0;
    uint8_t Goal = 0; // 0 "EAT FLIES BEFORE THE NIGHT", 1 "EAT ALL FLIES"
    bool FrogsCollision = true;
    bool CollisionSetting = true; // the settings' choice when the game began
    double FlySpeed = 0.4;
    std::vector<TTxtLinia> Messages;
    int32_t MessageTimer = 0;
    bool LevelFinished = false;
    int32_t NextLevelDelay = 0;
};

// Where a recording or a replay joins the game.
struct TGameHooks {
    // NewGame calls it once the frogs' slots are filled, before the first level draws anything.
    std::function<void(TGra&)> Started;
    // FinishLevel calls it with the result table's lines.
    std::function<void(const std::vector<TTxtLinia>&)> ResultTable;
};
extern TGameHooks GameHooks;

// The current game; null while no game exists.
extern TGra* Gra;

// Empties Muchy, Zaby, Liscie, Particles and Ripples, in that order.
void ClearWorld();
