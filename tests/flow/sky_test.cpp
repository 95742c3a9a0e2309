/*
 * Checks the day cycle of Niebo: sky colours blended between keys 400 ticks apart, the clock that
 * halts at tick 5599, lily pad colours and ambient sounds by season. The tests write Season,
 * Overcast or Time straight into the global Niebo and then call the step that derives the rest, so
 * a changed field shows up only after SetupSeason, UpdateColors or BuildAmbience has run. Sounds
 * are not heard but recorded in Sounds_, which the ambience tests read back.
 */
#include <gtest/gtest.h>

#include <set>

#include "flow/flow_fixture.h"

namespace {

using SkyTest = FlowTest;

struct ColorCase {
    int Time;
    // The tint is 0.15 plus the mean of zenith and horizon, pulled towards its luminance by the
    // greyness. Red at key 10, greyness 30: 0.15 + 0.7 * 0.5 + 0.3 * 0.3655 = 0.60965.
    float Zenith[3], Horizon[3], Tint[3];
};

// Worked out by hand from the clear palette's keys.
const ColorCase ClearDay[] = {
    {0, {0, 0, 0}, {0, 0, 0}, {0.15f, 0.15f, 0.15f}},
    // The title's midday: between keys 6 and 7, 399 of 400 ticks on.
    {2799, {0.3005f, 0.401f, 0.601f}, {0.6f, 0.79975f, 1.0f}, {0.714673f, 0.729648f, 0.749610f}},
    // Key 10 exactly: luminance 0.3655.
    {4000, {0.0f, 0.2f, 0.6f}, {1.0f, 0.4f, 0.1f}, {0.60965f, 0.46965f, 0.50465f}},
    // Nightfall: all but black.
    {5599, {0, 0, 0.0002f}, {0, 0, 0.0003f}, {0.1500275f, 0.1500275f, 0.1500275f}},
};

TEST_F(SkyTest, ClearSkyColoursThroughTheDay)
{
    // The palette choice comes first, so that both the season setup and the colour update see it.
    Niebo->Overcast = false;
    Niebo->SetupSeason();
    for (const ColorCase& c : ClearDay) {
        SCOPED_TRACE("time " + std::to_string(c.Time));
        Niebo->Time = c.Time;
        Niebo->UpdateColors();
        const TColor4* got[3] = {&Niebo->Zenith, &Niebo->Horizon, &Niebo->Tint};
        const float* want[3] = {c.Zenith, c.Horizon, c.Tint};
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(got[k]->R, want[k][0], 1e-5);
            EXPECT_NEAR(got[k]->G, want[k][1], 1e-5);
            EXPECT_NEAR(got[k]->B, want[k][2], 1e-5);
            EXPECT_EQ(got[k]->A, 1.0f);
        }
    }
}

TEST_F(SkyTest, OvercastKeysAreBytesOverTwoHundredFiftySix)
{
    Niebo->Overcast = true;
    Niebo->SetupSeason();
    struct Case {
        int Key;
        int Zenith[3], Horizon[3];
    };
    const Case cases[] = {
        {2, {20, 26, 44}, {0, 0, 0}}, {6, {157, 162, 168}, {77, 77, 77}}, {13, {43, 36, 40}, {13, 13, 13}}};
    for (const Case& c : cases) {
        // A multiple of 400 lands exactly on a key, so no neighbour is blended in: key 6 is tick
        // 2400 and its zenith red is plainly 157 / 256.
        Niebo->Time = 400 * c.Key;
        Niebo->UpdateColors();
        EXPECT_FLOAT_EQ(Niebo->Zenith.R, c.Zenith[0] / 256.0f);
        EXPECT_FLOAT_EQ(Niebo->Zenith.G, c.Zenith[1] / 256.0f);
        EXPECT_FLOAT_EQ(Niebo->Zenith.B, c.Zenith[2] / 256.0f);
        EXPECT_FLOAT_EQ(Niebo->Horizon.R, c.Horizon[0] / 256.0f);
        EXPECT_FLOAT_EQ(Niebo->Horizon.B, c.Horizon[2] / 256.0f);
    }
    // Guards the divisor: 157 / 256 is about 0.6133, while 157 / 255 would be about 0.6157.
    EXPECT_NE(Niebo->SkyKeys[6].Zenith.R, 157 / 255.0f);
    // Night stays black and the greyness column is the clear sky's.
    EXPECT_EQ(Niebo->SkyKeys[0].Zenith.R, 0.0f);
    // Key 14 stands for tick 5600, which the clock never reaches; it is the end that the last
    // stretch, from key 13, fades towards.
    EXPECT_EQ(Niebo->SkyKeys[14].Horizon.B, 0.0f);
    EXPECT_EQ(Niebo->SkyKeys[10].Greyness, 30.0);
}

TEST_F(SkyTest, DayStopsAtNightfall)
{
    Niebo->ResetTime();
    for (int i = 0; i < 5598; ++i)
        Niebo->Tick();
    EXPECT_EQ(Niebo->Time, 5598);
    EXPECT_FALSE(Niebo->IsNight());
    // The first of these two ticks reaches 5599 and the second must leave the clock there.
    Niebo->Tick();
    Niebo->Tick();
    EXPECT_EQ(Niebo->Time, 5599);
    EXPECT_TRUE(Niebo->IsNight());
    // Midday is half of 5599, rounded down, and can be set even after night has stopped the clock.
    Niebo->SetMidday();
    EXPECT_EQ(Niebo->Time, 2799);
}

TEST_F(SkyTest, PadColoursBySeasonAndOneGreyInWinter)
{
    struct Case {
        int Season;
        double Range[3], Base[3];
    };
    // Season 2 is left out here because its grey is drawn at random; the loop further down covers
    // it.
    const Case cases[] = {
        {0, {0.3, 0.3, 0.05}, {0, 0.3, 0}},
        {1, {0.4, 0.3, 0}, {0.4, 0.3, 0}},
        {3, {0.3, 0.3, 0.05}, {0, 0.3, 0}},
    };
    for (const Case& c : cases) {
        Niebo->Season = c.Season;
        Niebo->SetupSeason();
        for (int k = 0; k < 3; ++k) {
            EXPECT_DOUBLE_EQ(Niebo->PadColorRange[k], c.Range[k]);
            EXPECT_DOUBLE_EQ(Niebo->PadColorBase[k], c.Base[k]);
        }
    }
    std::set<double> greys;
    for (int level = 0; level < 20; ++level) {
        Niebo->Season = 2;
        Niebo->SetupSeason();
        Liscie.clear();
        // Several pads are needed to show that the grey belongs to the level: a draw per pad would
        // make their channels differ from the first pad's.
        for (int i = 0; i < 4; ++i)
            Liscie.push_back(TLisc::CreateRandom(60));
        double v = Liscie[0]->Color[0];
        EXPECT_GE(v, 0.54);
        EXPECT_LE(v, 0.94);
        for (const auto& pad : Liscie)
            for (double channel : pad->Color)
                EXPECT_EQ(channel, v);
        greys.insert(v);
    }
    EXPECT_GT(greys.size(), 1u) << "each winter level draws its own grey";
}

TEST_F(SkyTest, AmbienceOfEachSeason)
{
    struct Case {
        int Season;
        size_t Entries;
        int First;
    };
    // Summer and spring: flies, frogs, twelve birds, two crickets twice; autumn adds the wind.
    const Case cases[] = {{0, 22, SndFlies1}, {1, 23, SndWind}, {2, 7, SndWind}, {3, 22, SndFlies1}};
    for (const Case& c : cases) {
        Niebo->Season = c.Season;
        Niebo->SetupSeason();
        Niebo->BuildAmbience();
        ASSERT_EQ(Niebo->Ambience.size(), c.Entries);
        EXPECT_EQ(Niebo->Ambience[0].Sound, c.First);
        for (const TAmbientSound& a : Niebo->Ambience) {
            if (a.Sound >= SndBird1 && a.Sound < SndBird1 + 12) {
                EXPECT_TRUE(a.FirstPhase == 3 && a.LastPhase == 9);
            }
            if (a.Sound >= SndCrow1 && a.Sound < SndCrow1 + 3) {
                EXPECT_TRUE(a.FirstPhase == 3 && a.LastPhase == 9);
            }
            // Crickets have two windows, around the birds' hours. The 999 lies beyond the day's
            // last phase, 13 at tick 5599, so the later window stays open until the clock stops.
            if (a.Sound == SndCricket1) {
                EXPECT_TRUE((a.FirstPhase == 0 && a.LastPhase == 3) || (a.FirstPhase == 10 && a.LastPhase == 999));
            }
        }
    }
}

TEST_F(SkyTest, SilentWinterEntryTakesACooldownWithoutASound)
{
    Niebo->Season = 2;
    Niebo->BuildAmbience();
    ASSERT_EQ(Niebo->Ambience[1].Sound, -1);
    // With the silent entry alone in the list, no other sound can be picked, and the cooldown of
    // 70 must come from it.
    Niebo->Ambience = {Niebo->Ambience[1]};
    Niebo->PlayAmbience();
    EXPECT_EQ(Niebo->AmbienceCooldown, 70);
    EXPECT_TRUE(Sounds_.empty());
}

TEST_F(SkyTest, AmbientSoundsKeepTheirPhasesAndSpacing)
{
    // A bird outside its hours is never heard and leaves the cooldown alone.
    Niebo->Ambience = {TAmbientSound{SndBird1, 3, 9}};
    Niebo->Time = 0;
    for (int i = 0; i < 100; ++i)
        Niebo->PlayAmbience();
    EXPECT_TRUE(Sounds_.empty());
    // An entry outside its phases must not start a cooldown, or it would hold back sounds that are
    // in season.
    EXPECT_EQ(Niebo->AmbienceCooldown, 0);

    // Tick 1200 opens phase 3, the first the bird may sing in. Only PlayAmbience is called below,
    // so the time stays there for the whole loop.
    Niebo->Time = 1200;
    // Starting at -1000 makes the first gap at least 1000, so it cannot lower the minimum; only
    // gaps between two real sounds count.
    int lastTick = -1000, shortest = 1000;
    for (int tick = 0; tick < 20000; ++tick) {
        size_t before = Sounds_.size();
        Niebo->PlayAmbience();
        if (Sounds_.size() > before) {
            shortest = std::min(shortest, tick - lastTick);
            lastTick = tick;
            const TSoundCall& s = Sounds_.back();
            EXPECT_EQ(s.Id, SndBird1);
            EXPECT_FALSE(s.Positioned);
            EXPECT_GE(s.Frequency, 40100);
            EXPECT_LE(s.Frequency, 48099);
        }
    }
    // An exact minimum, not just a lower bound: the run must be long enough for the shortest
    // spacing to turn up. Over 200 sounds in 20000 ticks also means an average gap below 100.
    EXPECT_EQ(shortest, 21);
    EXPECT_GT(Sounds_.size(), 200u);
}

} // namespace
