/*
 * Follows a frog's tongue from the shot to the swallow. ShootTongue lays all points at the mouth
 * and gives the tip its speed; UpdateTongue then advances it tick by tick until TongueOut turns
 * false. A fly held by a point is marked Eaten when that point is pulled in, and its points go to
 * the LevelScore of the frog's slot. Several tests plant the fly on a point by hand to fix the
 * timing, while one lets a computer frog aim and catch by itself.
 */
#include "world_fixture.h"

namespace {

using Tongue = PondTest;

// Runs the tongue until it is in; returns the tick at which the fly was eaten, or 0.
int RunTongue(TZaba& frog, const TMucha& fly)
{
    int eatenAt = 0;
    // The limit of 100 ticks ends the loop even if the tongue never comes in. Ticks count from 1,
    // so 0 is free to mean that the fly was not eaten.
    for (int t = 1; frog.TongueOut && t <= 100; ++t) {
        frog.UpdateTongue();
        if (fly.Eaten && !eatenAt)
            eatenAt = t;
    }
    return eatenAt;
}

TEST_F(Tongue, AFlyOnPointKIsSwallowedWhenThatPointIsPulledIn)
{
    // Points come in from the root outwards, five ticks apart: 6 at 25, 5 at 30, 4 at 35, 3 at 40.
    // The run ends at tick 41, and points 2, 1 and 0 deliver their flies together then.
    const int expected[TonguePoints] = {41, 41, 41, 40, 35, 30, 25};
    for (int k = 0; k < TonguePoints; ++k) {
        Zaby.clear();
        // Emptying the slots as well gives the new frog number 0 and a score starting from zero in
        // each round.
        Gra->Slots.clear();
        TZaba& f = AddStandingFrog(400, ComputerSlot(0));
        // Not in Muchy: no other point can catch it, only point k holds it.
        TMucha fly(1, 1000, 1000, 0, 0, 4);
        f.ShootTongue(5, 0.5);
        f.Tongue[k].Fly = &fly;
        EXPECT_EQ(RunTongue(f, fly), expected[k]) << "point " << k;
        EXPECT_FALSE(f.TongueOut);
        EXPECT_EQ(f.TongueLength, 0);
        EXPECT_EQ(f.TongueTicks, 41);
        EXPECT_EQ(Gra->Slots[0].LevelScore, 1);
    }
}

// By the table above, f's point 6 comes in at tick 25, before g's point 5 at 30 and f's tip at 41.
// Only the first swallow may score, so f gets 2 points once and g none.
TEST_F(Tongue, AFlyHeldTwiceScoresOnceForThePointPulledInFirst)
{
    TZaba& f = AddStandingFrog(300, ComputerSlot(0));
    TZaba& g = AddStandingFrog(500, ComputerSlot(0));
    TMucha fly(2, 1000, 1000, 0, 0, 7);
    f.ShootTongue(5, 0.5);
    g.ShootTongue(-5, 0.5);
    f.Tongue[0].Fly = &fly;
    f.Tongue[6].Fly = &fly;
    g.Tongue[5].Fly = &fly;
    int eatenAt = 0;
    for (int t = 1; t <= 41; ++t) {
        // Cleared each tick, so the sounds checked at the swallow belong to that tick alone.
        Sounds_.clear();
        f.UpdateTongue();
        g.UpdateTongue();
        if (fly.Eaten && !eatenAt) {
            eatenAt = t;
            ASSERT_EQ(Sounds_.size(), 1u);
            EXPECT_TRUE(Sounds_[0] == SndGulp || Sounds_[0] == SndBurp1 || Sounds_[0] == SndBurp1 + 1);
        }
    }
    EXPECT_EQ(eatenAt, 25);
    EXPECT_EQ(Gra->Slots[0].LevelScore, 2);
    EXPECT_EQ(Gra->Slots[1].LevelScore, 0);
}

TEST_F(Tongue, AfterTheLevelEndsNoTongueIsShotAndSwallowsScoreNothing)
{
    TZaba& f = AddStandingFrog(400, ComputerSlot(0));
    TMucha fly(1, 1000, 1000, 0, 0, 4);
    f.ShootTongue(5, 0.5);
    f.Tongue[2].Fly = &fly;
    // Set after f has shot and before g tries: a tongue already out finishes its run and eats the
    // fly, but adds no score.
    Gra->LevelFinished = true;

    TZaba& g = AddStandingFrog(200, ComputerSlot(0));
    Sounds_.clear();
    g.ShootTongue(5, 0.5);
    EXPECT_FALSE(g.TongueOut);
    EXPECT_TRUE(Sounds_.empty());

    EXPECT_EQ(RunTongue(f, fly), 41);
    EXPECT_TRUE(fly.Eaten);
    EXPECT_EQ(Gra->Slots[0].LevelScore, 0);
}

TEST_F(Tongue, ShotStartsAtTheMouthAndFirstTickWidths)
{
    TZaba& f = AddStandingFrog(400, ComputerSlot(0), -1);
    f.VX = 0.5;
    f.VY = -0.25;
    f.IdleTicks = 40;
    Sounds_.clear();
    f.ShootTongue(-5, 0.5);
    EXPECT_TRUE(f.TongueOut);
    EXPECT_EQ(f.IdleTicks, 0);
    ASSERT_EQ(Sounds_.size(), 1u);
    EXPECT_GE(Sounds_[0], SndSmack1);
    EXPECT_LE(Sounds_[0], SndSmack1 + 2);
    for (const TTongueSegment& s : f.Tongue) {
        EXPECT_EQ(s.X, 393);
        EXPECT_EQ(s.Y, 90.5);
        EXPECT_EQ(s.Width, 0.5);
    }
    // The tip adds the frog's own speed to the shot: -5 + 0.5 = -4.5 across and 0.5 - 0.25 = 0.25
    // up.
    EXPECT_EQ(f.Tongue[0].VX, -4.5);
    EXPECT_EQ(f.Tongue[0].VY, 0.25);

    f.UpdateTongue();
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(f.Tongue[i].Width, 1.5) << i;
    EXPECT_EQ(f.Tongue[6].X, 393); // the root stays at the mouth
}

TEST_F(Tongue, TipHomesWithinFortyFiveDegreesOfTheFacingSide)
{
    struct Case {
        const char* name;
        int facing;
        double dy;   // target straight above (+) or below (-) the mouth
        int sx, sy;  // signs of the tip's velocity after one tick (0: not homing)
    };
    const Case cases[] = {
        {"right, below", 1, -50, 1, -1},
        {"right, above", 1, 50, 0, 0},
        {"left, above", -1, 50, -1, 1},
        {"left, below", -1, -50, -1, -1},
    };
    for (const Case& c : cases) {
        Zaby.clear();
        Muchy.clear();
        TZaba& f = AddStandingFrog(400, ComputerSlot(0), c.facing);
        // Shot without speed and from a resting frog, so whatever the tip gains in this tick comes
        // from homing and the downward pull.
        f.ShootTongue(0, 0);
        // Far enough that no point catches it this tick.
        f.Target = &AddFly(f.MouthX(), f.MouthY() + c.dy);
        f.UpdateTongue();
        const TTongueSegment& tip = f.Tongue[0];
        if (c.sx == 0) {
            EXPECT_EQ(tip.VX, 0) << c.name;
            EXPECT_DOUBLE_EQ(tip.VY, -0.075) << c.name;
        } else {
            // A speed of 8 at 45 degrees gives 5.657 on each axis, damped by 0.98 to 5.544. The
            // pull of 0.075 comes off afterwards, so VY is about 5.469 upwards or -5.619
            // downwards.
            const double diag = 8 * std::sqrt(0.5) * 0.98;
            EXPECT_NEAR(tip.VX, c.sx * diag, 1e-9) << c.name;
            EXPECT_NEAR(tip.VY, c.sy * diag - 0.075, 1e-9) << c.name;
        }
    }
}

TEST_F(Tongue, AComputerFrogCatchesAFlyInFrontAndScoresIt)
{
    Gra->FrogsCollision = false;
    AddPad(400, 60);
    TZaba& f = AddStandingFrog(400, ComputerSlot(2), 1);
    TMucha& fly = AddFly(470, 95);
    fly.TargetX = 470;
    fly.TargetY = 95;
    f.Target = &fly;
    int caught = 0;
    for (int t = 1; t <= 60 && !Muchy.empty(); ++t) {
        UpdateFlies();
        f.Update();
        if (!caught) {
            for (const TTongueSegment& s : f.Tongue)
                caught = caught || (f.TongueOut && s.Fly == &fly ? t : 0);
        }
        // The tongue never stretches past seven links of 13 from the mouth, give or take a tick.
        if (f.TongueOut) {
            // Seven points make six links, 6 * 13 = 78, and 10 more allow for movement within a
            // tick.
            EXPECT_LT(Distance(f.Tongue[0].X, f.Tongue[0].Y, f.MouthX(), f.MouthY()), 6 * 13 + 10);
        }
    }
    EXPECT_GT(caught, 0);
    EXPECT_LT(caught, 20);
    EXPECT_TRUE(Muchy.empty());
    EXPECT_EQ(Gra->Slots[0].LevelScore, 1);
    // The fly has been freed by now, so the frog must no longer point at it.
    EXPECT_EQ(f.Target, nullptr);
}

TEST_F(Tongue, OneShotInTenShedsTwoToSixDrops)
{
    TZaba& f = AddStandingFrog(400, ComputerSlot(0), 1);
    int shedding = 0;
    const int shots = 2000;
    for (int i = 0; i < shots; ++i) {
        Particles.clear();
        f.ShootTongue(5, 0.5);
        if (!Particles.empty()) {
            ++shedding;
            EXPECT_GE(Particles.size(), 2u);
            EXPECT_LE(Particles.size(), 6u);
            for (const auto& p : Particles) {
                EXPECT_EQ(p->X, f.MouthX());
                EXPECT_GE(p->VX, 0);
                EXPECT_LT(p->VX, 2.5);
                EXPECT_GE(p->Size, 0.2);
                EXPECT_LT(p->Size, 0.6);
            }
        }
    }
    // About 200 of 2000 shots should shed drops; 140 to 260 are accepted. The fixture's fixed seed
    // makes the count the same on each run.
    EXPECT_NEAR(shedding, shots / 10, shots / 10 * 0.3);
}

} // namespace
