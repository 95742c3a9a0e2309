/*
 * Checks the rules of a game from level build to level end: what a level draws, how settings
 * become frogs, when a level finishes, and how the results and the next level follow. StartGame
 * stores the starting level in Config, replaces the global game and calls NewGame; the tests then
 * read the game together with the globals the build fills, such as Niebo, Zaby and Liscie. Random
 * draws are made repeatable by seeding before StartGame, since the build itself consumes them.
 * Tests of level ends set the clock, the fly limit or the fly list by hand and then call Step one
 * tick at a time.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "flow/flow_fixture.h"

namespace {

using GameTest = FlowTest;

// One row of what a level must give. The fly bounds are inclusive limits for a random draw, while
// season, goal and speed are fixed by the level alone.
struct LevelCase {
    int Level;
    int Season;
    int Goal;
    std::set<int> Weathers; // every weather the season may draw
    int MinFlies, MaxFlies;
    // Rises by 0.2 a level from 0.4: level 1 gives 0.4, level 12 gives 2.6 and level 39 gives 8.0.
    double FlySpeed;
};

// Level 1 summer, 2 autumn, 3 winter, 4 spring...; every third level eats all flies.
const LevelCase LevelTable[] = {
    {1, 0, 0, {0, 1}, 7, 15, 0.4},  {2, 1, 0, {0, 1}, 3, 7, 0.6},  {3, 2, 1, {0, 2}, 2, 4, 0.8},
    {4, 3, 0, {0, 1}, 3, 6, 1.0},   {5, 0, 0, {0, 1}, 7, 15, 1.2}, {6, 1, 1, {0, 1}, 3, 7, 1.4},
    {7, 2, 0, {0, 2}, 2, 4, 1.6},   {8, 3, 0, {0, 1}, 3, 6, 1.8},  {9, 0, 1, {0, 1}, 7, 15, 2.0},
    {10, 1, 0, {0, 1}, 3, 7, 2.2},  {11, 2, 0, {0, 2}, 2, 4, 2.4}, {12, 3, 1, {0, 1}, 3, 6, 2.6},
    {39, 2, 1, {0, 2}, 2, 4, 8.0},
};

TEST_F(GameTest, LevelTableGivesSeasonGoalWeatherAndFlies)
{
    for (const LevelCase& c : LevelTable) {
        SCOPED_TRACE("level " + std::to_string(c.Level));
        std::set<int> weathers;
        // One seed shows only one draw. Sixty are collected because the comparison after the loop
        // wants exactly the listed set: a weather that never turns up fails just as a forbidden
        // one does.
        for (int seed = 1; seed <= 60; ++seed) {
            SeedRandom(seed);
            // StartGame deletes the previous game, so this reference is good only until the next
            // call and is taken afresh for each seed.
            TGra& g = StartGame(2, c.Level);
            ASSERT_EQ(g.Level, c.Level);
            EXPECT_EQ(Niebo->Season, c.Season);
            // The four seasons use backgrounds 7 to 10 in season order, so winter (2) shows 9.
            EXPECT_EQ(Niebo->Background, 7 + c.Season);
            EXPECT_EQ(g.Goal, c.Goal);
            EXPECT_GE(g.MaxFlies, c.MinFlies);
            EXPECT_LE(g.MaxFlies, c.MaxFlies);
            EXPECT_DOUBLE_EQ(g.FlySpeed, c.FlySpeed);
            // Only a level whose goal is to eat all flies starts with a stock to release; the
            // others leave the count at zero.
            EXPECT_EQ(g.FliesLeft > 0, c.Goal == 1);
            // Rain and snow always come with the grey sky.
            if (Niebo->Weather != 0) {
                EXPECT_TRUE(Niebo->Overcast);
            }
            weathers.insert(Niebo->Weather);
        }
        EXPECT_EQ(weathers, c.Weathers);
    }
}

// The count is 1.5 x MaxFlies + Level, rounded, capped at 45, and for more than two frogs
// multiplied by Frogs / 3 and rounded again. The order matters: 3 flies at level 6 with 5 frogs
// give 10.5, then 10, then 16.67 and 17, whereas scaling the unrounded 10.5 would give 17.5 and so
// 18.
TEST_F(GameTest, EatAllFlyCountRoundsHalvesToEvenAndCaps)
{
    struct Case {
        int MaxFlies, Level, Frogs, Expected;
    };
    const Case cases[] = {
        {2, 3, 1, 6},    // 3 + 3
        {15, 39, 6, 90}, // 61.5 -> 62, capped at 45, x 6 / 3
        {7, 6, 1, 16},   // 16.5 -> 16
        {5, 3, 1, 10},   // 10.5 -> 10
        {3, 9, 2, 14},   // 13.5 -> 14; two frogs are not scaled
        {3, 6, 5, 17},   // 10.5 -> 10, x 5 / 3 = 16.67 -> 17
        {4, 3, 3, 9},    // three frogs: x 3 / 3
    };
    for (const Case& c : cases)
        EXPECT_EQ(TGra::EatAllFlyCount(c.MaxFlies, c.Level, c.Frogs), c.Expected)
            << c.MaxFlies << " flies, level " << c.Level << ", " << c.Frogs << " frogs";
}

// Ties the static formula to a real build: 2 x 1.5 + 3 = 6, with the whole stock still unreleased
// when NewGame returns.
TEST_F(GameTest, LevelThreeWithOneFrogAndTwoFliesReleasesSix)
{
    bool seen = false;
    // Winter draws 2 to 4 flies, so seeds are tried until one gives 2.
    for (int seed = 1; seed <= 200 && !seen; ++seed) {
        SeedRandom(seed);
        TGra& g = StartGame(1, 3);
        if (g.MaxFlies != 2)
            continue;
        seen = true;
        EXPECT_EQ(g.FliesLeft, 6);
    }
    // Without this the test would pass even if no seed had ever drawn two flies.
    EXPECT_TRUE(seen);
}

// Controls 0 and 1 are the human players 1 and 2; controls 2 to 4 are computers of level 0 to 2,
// with player number 0. Colours 14 and -1 lie outside the table and come out as colour 0, while 13
// is still a colour of its own.
TEST_F(GameTest, NewGameReadsColoursAndControlsOfEveryFrog)
{
    struct Case {
        int Color, Control;
        float R, G, B;
        bool Human;
        int Player, AI;
    };
    const Case cases[] = {
        {0, 0, 0.0f, 0.5f, 0.0f, true, 1, 0},    {5, 1, 1.0f, 1.0f, 0.0f, true, 2, 0},
        {13, 2, 0.02f, 0.02f, 0.02f, false, 0, 0}, {14, 3, 0.0f, 0.5f, 0.0f, false, 0, 1},
        {-1, 4, 0.0f, 0.5f, 0.0f, false, 0, 2},  {9, 4, 0.1f, 0.5f, 1.0f, false, 0, 2},
    };
    // The setting names count frogs from 1, while Slots, Zaby and a frog's Number count from 0.
    for (int n = 1; n <= 6; ++n) {
        Config->SetInteger("Game", "Frog" + std::to_string(n) + "_color", cases[n - 1].Color);
        Config->SetInteger("Game", "Frog" + std::to_string(n) + "_control", cases[n - 1].Control);
    }
    TGra& g = StartGame(6, 1);
    ASSERT_EQ(g.Slots.size(), 6u);
    ASSERT_EQ(Zaby.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE("frog " + std::to_string(i + 1));
        EXPECT_FLOAT_EQ(g.Slots[i].Color.R, c.R);
        EXPECT_FLOAT_EQ(g.Slots[i].Color.G, c.G);
        EXPECT_FLOAT_EQ(g.Slots[i].Color.B, c.B);
        EXPECT_EQ(g.Slots[i].Human, c.Human);
        EXPECT_EQ(g.Slots[i].PlayerNumber, c.Player);
        EXPECT_EQ(g.Slots[i].AILevel, c.AI);
        EXPECT_EQ(Zaby[i]->Number, i);
        EXPECT_FLOAT_EQ(Zaby[i]->Color.R, c.R);
    }
    EXPECT_TRUE(g.Running);
}

TEST_F(GameTest, DefaultsWithoutStoredSettings)
{
    // Frog 1 is player 1, frogs 2..6 easy computers; colours 0..5.
    TGra& g = StartGame(6, 1);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(g.Slots[i].Human, i == 0);
        EXPECT_FLOAT_EQ(g.Slots[i].Color.G, FrogColors[i].G);
    }
    // A number beyond the six frogs falls back to colour 0 and control 0 instead of reading past
    // the defaults.
    EXPECT_EQ(DefaultFrogColor(0), 0);
    EXPECT_EQ(DefaultFrogColor(7), 0);
    EXPECT_EQ(DefaultFrogControl(7), 0);
}

TEST_F(GameTest, OutOfRangeSettingsStartAPlayableGame)
{
    // A hand-edited file: the level and the number of frogs are brought into their ranges.
    struct Case {
        int StoredLevel, Frogs, Level, FrogCount;
    };
    // Only the 17, 4 row passes through unchanged. The INT32 extremes would expose arithmetic done
    // on a stored value before it is limited.
    const Case cases[] = {{-5, 0, 1, 1},      {0, -2, 1, 1},       {40, 7, 39, 6},          {1000, 100, 39, 6},
                          {17, 4, 17, 4},     {INT32_MIN, 3, 1, 3}, {INT32_MAX, INT32_MAX, 39, 6}};
    for (const Case& c : cases) {
        TGra& g = StartGame(c.Frogs, c.StoredLevel);
        EXPECT_EQ(g.Level, c.Level) << c.StoredLevel;
        EXPECT_EQ(g.FrogCount, c.FrogCount) << c.Frogs;
        EXPECT_EQ(g.Slots.size(), static_cast<size_t>(c.FrogCount));
        EXPECT_EQ(Zaby.size(), static_cast<size_t>(c.FrogCount));
        EXPECT_LE(g.Goal, 1);
    }
    // A control beyond 0..4 plays as the nearer end of the range: a computer frog's level
    // stays 0..2, whatever number the file holds.
    const struct {
        int Stored;
        bool Human;
        int Player, AI;
    } controls[] = {{INT32_MIN, true, 1, 0}, {-1, true, 1, 0}, {5, false, 0, 2}, {INT32_MAX, false, 0, 2}};
    // The limit has to act before the computer level is worked out: 5 is first brought to 4 and
    // gives level 2, where a plain 5 - 2 would give 3.
    for (const auto& c : controls) {
        Config->SetInteger("Game", "Frog1_control", c.Stored);
        TGra& g = StartGame(1, 1);
        EXPECT_EQ(g.Slots[0].Human, c.Human) << c.Stored;
        EXPECT_EQ(g.Slots[0].PlayerNumber, c.Player) << c.Stored;
        EXPECT_EQ(g.Slots[0].AILevel, c.AI) << c.Stored;
    }
}

// Builds with 150 seeds while cycling the level through 1 to 39, so each level is built at least
// three times with different draws.
TEST_F(GameTest, PadsAndFrogsOfEveryLevelBuild)
{
    std::set<size_t> padCounts;
    for (int seed = 1; seed <= 150; ++seed) {
        SeedRandom(seed);
        StartGame(6, 1 + seed % 39);
        size_t n = Liscie.size();
        // This must stop the test before the radius sum below: n is unsigned, and n - 2 would wrap
        // round to a huge number for fewer than two pads.
        ASSERT_GE(n, 2u);
        ASSERT_LE(n, 6u);
        padCounts.insert(n);
        // Smallest radius by pad count: 2 pads give 100, 3 give 80, 4 give 60, and 5 or 6 stop at
        // 50. The largest is twice that, except that six pads must all be exactly 50.
        double lo = std::max(100.0 - 20.0 * (n - 2), 50.0);
        double hi = n == 6 ? 50.0 : 2 * lo;
        for (const auto& pad : Liscie) {
            EXPECT_GE(pad->Radius, lo);
            EXPECT_LE(pad->Radius, hi);
            EXPECT_EQ(pad->Y, 80.0);
        }
        // Every frog stands over the right half of some pad, above the water line.
        for (const auto& frog : Zaby) {
            bool onPad = false;
            for (const auto& pad : Liscie)
                onPad |= frog->X >= pad->X && frog->X <= pad->X + pad->Radius && frog->Y >= 80 &&
                         frog->Y <= 80 + pad->Radius;
            EXPECT_TRUE(onPad) << "frog at " << frog->X << ", " << frog->Y;
        }
    }
    // Counts 2 to 6 must each have occurred, or some of the radius limits above were never tried.
    EXPECT_EQ(padCounts.size(), 5u);
}

TEST_F(GameTest, LevelStartWritesStartingLevelAndShowsItsLines)
{
    TGra& g = StartGame(2, 7);
    EXPECT_EQ(Config->GetInteger("Game", "StartingLevel", 0), 7);
    ASSERT_EQ(g.Messages.size(), 2u);
    EXPECT_EQ(g.Messages[0].Text, "LEVEL 7");
    EXPECT_EQ(g.Messages[1].Text, "EAT FLIES BEFORE THE NIGHT");
    EXPECT_EQ(g.Messages[1].Color.A, 1.0f);
    EXPECT_EQ(g.MessageTimer, 300);
    EXPECT_FALSE(g.LevelFinished);

    // This deletes the game that g refers to, so the check after it goes through Gra.
    StartGame(2, 9);
    EXPECT_EQ(Gra->Messages[1].Text, "EAT ALL FLIES");
}

// Lines are ordered by the level's score, not the total: the last frog has the highest total, 40,
// and still comes last.
TEST_F(GameTest, ResultTableOrdersByScoreAndKeepsTiesInFrogOrder)
{
    TGra& g = StartGame(5, 1);
    const int scores[5] = {3, 5, 3, 5, 0};
    for (int i = 0; i < 5; ++i) {
        g.Slots[i].LevelScore = scores[i];
        // These are the totals before the level. FinishLevel adds the level's score, so slot 1
        // goes from 10 to 15 and slot 3 from 30 to 35.
        g.Slots[i].TotalScore = 10 * i;
    }
    g.FinishLevel();
    EXPECT_TRUE(g.LevelFinished);
    EXPECT_EQ(g.NextLevelDelay, 600);
    EXPECT_EQ(g.MessageTimer, 300);
    const char* expected[] = {
        "LEVEL 1 FINISHED",
        "1) \xA9 5 POINTS (TOTAL 15)",
        "2) \xA9 5 POINTS (TOTAL 35)",
        "3) \xA9 3 POINTS (TOTAL 3)",
        "4) \xA9 3 POINTS (TOTAL 23)",
        "5) \xA9 0 POINTS (TOTAL 40)",
    };
    // Slot shown on each line; -1 marks the heading, which is white instead of a frog's colour.
    // Slots 1 and 3 tie at 5 points and slots 0 and 2 at 3, and the lower slot comes first in both
    // pairs.
    const int frogOfLine[] = {-1, 1, 3, 0, 2, 4};
    ASSERT_EQ(g.Messages.size(), 6u);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(g.Messages[k].Text, expected[k]);
        TColor4 want = frogOfLine[k] < 0 ? TColor4{1, 1, 1, 1} : g.Slots[frogOfLine[k]].Color;
        EXPECT_FLOAT_EQ(g.Messages[k].Color.R, want.R);
        EXPECT_FLOAT_EQ(g.Messages[k].Color.G, want.G);
        EXPECT_FLOAT_EQ(g.Messages[k].Color.A, 1.0f);
    }
}

TEST_F(GameTest, NightEndsABeforeTheNightLevelWhateverTheFlies)
{
    TGra& g = StartGame(2, 1);
    Muchy.push_back(TMucha::CreateRandom());
    g.MaxFlies = 0; // nothing more is released
    // The first step brings the clock to 5598, still day, and the second to 5599, which counts as
    // night.
    Niebo->Time = 5597;
    g.Step();
    EXPECT_FALSE(g.LevelFinished);
    g.Step(); // the day reaches 5599
    EXPECT_TRUE(Niebo->IsNight());
    EXPECT_TRUE(g.LevelFinished);
    // The fly is still there, so it was the night that ended the level and not an empty pond.
    EXPECT_EQ(Muchy.size(), 1u);
}

TEST_F(GameTest, EatAllLevelEndsOnlyWhenTheLastReleasedFlyIsGone)
{
    TGra& g = StartGame(1, 3);
    ASSERT_EQ(g.Goal, 1);
    // A limit of zero stops releases, so FliesLeft and Muchy change only where the test sets them
    // and each half of the end condition can be tried alone.
    g.MaxFlies = 0;
    // Flies still to come: an empty pond does not end the level.
    g.FliesLeft = 1;
    g.Step();
    EXPECT_FALSE(g.LevelFinished);
    // All released but one still flies.
    g.FliesLeft = 0;
    Muchy.push_back(TMucha::CreateRandom());
    for (int i = 0; i < 10; ++i)
        g.Step();
    EXPECT_FALSE(g.LevelFinished);
    // Night does not end this kind of level.
    Niebo->Time = 5599;
    g.Step();
    EXPECT_FALSE(g.LevelFinished);
    // Stands for the last fly being eaten; with FliesLeft already 0, the next step must finish the
    // level.
    Muchy.clear();
    g.Step();
    EXPECT_TRUE(g.LevelFinished);
}

TEST_F(GameTest, FliesAreReleasedUpToTheLimitAndCounted)
{
    TGra& g = StartGame(1, 3);
    // The limit is on flies in the air at once, the stock on flies still to come. Nobody eats
    // here, so three go out, two stay in stock and the loop runs all its 3000 ticks.
    g.MaxFlies = 3;
    g.FliesLeft = 5;
    size_t most = 0;
    for (int i = 0; i < 3000 && g.FliesLeft > 0; ++i) {
        g.Step();
        most = std::max(most, Muchy.size());
        // Each release moves one fly from the stock to the pond, so the two always add up to 5.
        ASSERT_EQ(static_cast<int>(Muchy.size()), 5 - g.FliesLeft) << "no fly leaves without a frog";
    }
    EXPECT_EQ(most, 3u);
    EXPECT_EQ(g.FliesLeft, 2);
}

TEST_F(GameTest, ResultTableHoldsSixHundredTicksThenTheNextLevelShowsForAHundred)
{
    TGra& g = StartGame(2, 1);
    g.FinishLevel();
    // These are ticks 1 to 599. The message timer reads 99 after each instead of running down from
    // 300, so the table cannot disappear before the next level comes.
    for (int i = 1; i < 600; ++i) {
        g.Step();
        ASSERT_TRUE(g.LevelFinished) << "tick " << i;
        ASSERT_EQ(g.MessageTimer, 99);
        ASSERT_EQ(g.Messages[0].Text, "LEVEL 1 FINISHED");
    }
    // Tick 600 builds level 2 inside the same game object, so g stays valid. That tick already
    // takes one from the new message's hundred, leaving 99.
    g.Step();
    EXPECT_FALSE(g.LevelFinished);
    EXPECT_EQ(g.Level, 2);
    EXPECT_EQ(g.Messages[0].Text, "LEVEL 2");
    EXPECT_EQ(g.MessageTimer, 99);
    for (int i = 0; i < 99; ++i)
        g.Step();
    EXPECT_EQ(g.MessageTimer, 0);
    EXPECT_EQ(g.Slots[0].LevelScore, 0);
}

// Level 39 is the last: when its result table has run out, the same level starts again instead of
// a level 40.
TEST_F(GameTest, LevelThirtyNineRepeats)
{
    TGra& g = StartGame(2, 39);
    g.FinishLevel();
    for (int i = 0; i < 600; ++i)
        g.Step();
    EXPECT_FALSE(g.LevelFinished);
    EXPECT_EQ(g.Level, 39);
    EXPECT_EQ(Config->GetInteger("Game", "StartingLevel", 0), 39);
}

TEST_F(GameTest, RainLoopPlaysOnRainyLevelsAndStopsAtEveryBuild)
{
    int rainy = 0;
    for (int seed = 1; seed <= 40; ++seed) {
        SeedRandom(seed);
        // Emptied before the build, so that the first entry is the first sound call of this build.
        Sounds_.clear();
        StartGame(2, 2); // autumn rains half the time
        ASSERT_FALSE(Sounds_.empty());
        EXPECT_EQ(Sounds_.front().Id, SndRain);
        EXPECT_EQ(Sounds_.front().Frequency, -1) << "the build first stops the rain";
        bool started = false;
        // For the rain sound, frequency -1 is the stop and 0 the start of the loop. A dry level
        // must show the stop without a start.
        for (const TSoundCall& s : Sounds_)
            started |= s.Id == SndRain && s.Frequency == 0 && !s.Positioned;
        EXPECT_EQ(started, Niebo->Weather == 1);
        rainy += started;
    }
    // Makes sure the rainy case really came up among the forty seeds.
    EXPECT_GT(rainy, 0);
}

TEST_F(GameTest, WeatherFallsFromAboveTheScreen)
{
    struct Case {
        int Weather;
        int Kind;
        double MinSize, MaxSize, MinVY, MaxVY, MaxVX;
    };
    // Weather and particle kind are numbered the other way round: weather 2 is snow, kind 1, and
    // weather 1 is rain, kind 2.
    const Case cases[] = {{2, 1, 1.5, 5.5, -0.75, -0.25, 0.5}, {1, 2, 1.5, 11.5, -15, -5, 0.35}};
    for (const Case& c : cases) {
        TGra& g = StartGame(1, 1);
        g.MaxFlies = 0;
        // Set by hand after a summer build, so the step must spawn by the current weather and not
        // by the season.
        Niebo->Weather = c.Weather;
        Particles.clear();
        g.Step();
        ASSERT_GE(Particles.size(), 1u);
        ASSERT_LE(Particles.size(), 2u);
        // Both spawners are called directly for a large sample, and the loop below keeps only the
        // kind of this case.
        for (int i = 0; i < 200; ++i)
            g.SpawnSnow(), g.SpawnRain();
        for (const auto& p : Particles) {
            if (p->Kind != c.Kind)
                continue;
            // 30 units above the 480-unit screen. The particle made by Step is checked too, so it
            // must leave its first tick still unmoved.
            EXPECT_EQ(p->Y, 510.0);
            EXPECT_GE(p->X, 0);
            EXPECT_LT(p->X, 816);
            EXPECT_GE(p->Size, c.MinSize);
            EXPECT_LT(p->Size, c.MaxSize);
            EXPECT_GT(p->VY, c.MinVY);
            EXPECT_LE(p->VY, c.MaxVY);
            EXPECT_LE(std::abs(p->VX), c.MaxVX);
        }
    }
}

TEST_F(GameTest, ClearWorldEmptiesEveryList)
{
    // The build fills the frogs and pads; a fly, a raindrop and a ripple are added by hand so that
    // none of the five lists is empty beforehand.
    StartGame(3, 1);
    Muchy.push_back(TMucha::CreateRandom());
    Gra->SpawnRain();
    Ripples.push_back(std::make_unique<TRipple>(10, 80, 5, 1));
    ClearWorld();
    EXPECT_TRUE(Muchy.empty() && Zaby.empty() && Liscie.empty() && Particles.empty() && Ripples.empty());
}

} // namespace
