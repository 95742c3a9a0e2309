/*
 * Checks how single particles look, move and die, and how a splash makes them, without building a
 * game. Update moves a particle and marks it dead below its floor, and a dying drop may add a
 * ripple to the global Ripples. SplashBurst fills the global Particles, and UpdateParticles moves
 * that list and removes the dead. Random looks are checked as ranges, motion as worked numbers.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "flow/particles.h"
#include "flow/ripples.h"
#include "world/helpers.h"

namespace {

// Particles and Ripples are globals that outlive a test, so they are emptied on both sides of it.
// The fixed seed keeps the statistical checks repeatable.
class ParticlesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Particles.clear();
        Ripples.clear();
        SeedRandom(2024);
    }
    void TearDown() override
    {
        Particles.clear();
        Ripples.clear();
    }
};

// Each update moves the drop by its speed and only then takes 0.17 from the speed. From 80.1 at
// rest, five updates fall 0.17 x (0+1+2+3+4) = 1.7 to 78.4, still alive; the sixth falls 0.85 more
// to 77.55, and the speed ends at -1.02.
TEST_F(ParticlesTest, ADropFromTheSplashDiesBelow78AfterItsSixthUpdate)
{
    int ripples = 0;
    const int drops = 2000;
    for (int n = 0; n < drops; ++n) {
        // Emptied for each drop, so a ripple found below can only be this drop's.
        Ripples.clear();
        TParticle p(ParticleDrop, 10, 80.1, 0, 0, 1.5);
        for (int t = 1; t <= 5; ++t) {
            p.Update();
            ASSERT_FALSE(p.Dead) << t;
        }
        p.Update();
        ASSERT_TRUE(p.Dead);
        EXPECT_NEAR(p.Y, 77.55, 1e-9);
        EXPECT_NEAR(p.VY, -1.02, 1e-9);
        if (!Ripples.empty()) {
            ++ripples;
            ASSERT_EQ(Ripples.size(), 1u);
            EXPECT_EQ(Ripples[0]->X, 10);
            EXPECT_NEAR(Ripples[0]->Y, 77.55, 1e-9);
            EXPECT_EQ(Ripples[0]->Radius, 3.5);
            // The strength of the ripple comes from the speed after the last change, 1.02, not the
            // 0.85 the drop moved by: 1.02 x 0.08 + 0.03 = 0.1116.
            EXPECT_NEAR(Ripples[0]->Alpha, 1.02 * 0.08 + 0.03, 1e-9);
        }
    }
    // 2000 drops should give about 400 ripples; 300 to 500 are accepted.
    EXPECT_NEAR(ripples, drops / 5, drops / 5 * 0.25); // one in five
}

TEST_F(ParticlesTest, KindsDrawTheirLooksAndWeights)
{
    for (int i = 0; i < 200; ++i) {
        TParticle drop(ParticleDrop, 0, 0, 0, 0, 2);
        EXPECT_EQ(drop.Cell, 18);
        // A drop has no weight because its speed changes by a fixed amount each update.
        EXPECT_EQ(drop.Weight, 0);
        EXPECT_EQ(drop.Color[0], drop.Color[1]);
        EXPECT_GT(drop.Color[0], 0.7);
        EXPECT_LE(drop.Color[0], 1);
        EXPECT_EQ(drop.Color[2], 1);
        EXPECT_GT(drop.Color[3], 0.2);
        EXPECT_LE(drop.Color[3], 0.6);
        EXPECT_EQ(drop.Angle, 0);
        EXPECT_EQ(drop.Spin, 0);

        TParticle rain(ParticleRain, 0, 0, 0, 0, 5.5);
        EXPECT_EQ(rain.Cell, 17);
        // Both weights tested here fit (size - 2) / 30 + 0.03: rain of size 5.5 gets about 0.147
        // and snow of size 2 gets 0.03.
        EXPECT_NEAR(rain.Weight, 3.5 / 30 + 0.03, 1e-12);
        EXPECT_EQ(rain.Color[2], 1);

        TParticle snow(ParticleSnow, 0, 0, 0, 0, 2);
        EXPECT_GE(snow.Cell, 13);
        EXPECT_LE(snow.Cell, 16);
        EXPECT_NEAR(snow.Weight, 0.03, 1e-12);
        EXPECT_EQ(snow.Color[0], 1);
        EXPECT_GT(snow.Color[3], 0.3);
        EXPECT_LE(snow.Color[3], 0.8);
        EXPECT_GE(snow.Angle, 0);
        EXPECT_LT(snow.Angle, 360);
        EXPECT_GE(snow.Spin, -5);
        EXPECT_LT(snow.Spin, 5);
        EXPECT_FALSE(snow.Dead);
    }
}

TEST_F(ParticlesTest, SnowAndRainFallToTheirOwnFloors)
{
    struct Case {
        uint8_t kind;
        double size, y, vy;
        bool dies;
    };
    // The position after the move decides: snow from 170.6 reaches 170.1 and lives, from 170.4 it
    // reaches 169.9 and dies. Rain from -229 reaches -229.5 and lives, from -229.6 it reaches
    // -230.1 and dies.
    const Case cases[] = {
        {ParticleSnow, 1.5, 170.6, -0.5, false}, // floor 170: still above it
        {ParticleSnow, 1.5, 170.4, -0.5, true},
        {ParticleRain, 11.5, -229, -0.5, false}, // floor -230, below the screen
        {ParticleRain, 11.5, -229.6, -0.5, true},
        {ParticleDrop, 2, 78.6, 0.0, false},      // 78.6 - 0 stays; the speed changes after the move
    };
    for (const Case& c : cases) {
        TParticle p(c.kind, 50, c.y, 0.25, c.vy, c.size);
        // Angle and spin are drawn at random, so they are kept here to compare with after the
        // update.
        const double spin = p.Spin, angle = p.Angle;
        p.Update();
        EXPECT_EQ(p.Dead, c.dies) << int(c.kind) << " " << c.y;
        if (c.kind != ParticleDrop) {
            EXPECT_EQ(p.VX, 0.25); // wind-free: constant sideways speed
            EXPECT_EQ(p.Angle, angle + spin);
            EXPECT_LT(p.VY, c.vy);
            // The gain in falling speed varies from update to update: more than nothing, at most
            // 0.08 x Weight.
            EXPECT_GE(p.VY, c.vy - 0.08 * p.Weight);
        }
    }

    // A small snowflake falls at an almost constant speed; a big one speeds up.
    TParticle small(ParticleSnow, 0, 400, 0, -0.5, 2);
    TParticle big(ParticleSnow, 0, 400, 0, -0.5, 5.5);
    for (int t = 0; t < 100; ++t) {
        small.Update();
        big.Update();
    }
    // At most 0.0024 is gained per update, so after 100 the speed must lie within about 0.024 of
    // -0.74. The big flake can gain up to about 1.17 in the same time.
    EXPECT_NEAR(small.VY, -0.5 - 100 * 0.08 * 0.03, 100 * 0.08 * 0.03 * 0.1 + 1e-9);
    EXPECT_LT(big.VY, -1.5);
}

// Sideways speed is speed x sin(angle) and upward speed is speed x cos(angle), so 90 points right
// and -30 at speed 2 gives 2 x -0.5 = -1.
TEST_F(ParticlesTest, PolarVelocityIsMeasuredFromStraightUp)
{
    auto up = TParticle::CreatePolar(ParticleDrop, 0, 0, 0, 2, 1);
    EXPECT_NEAR(up->VX, 0, 1e-12);
    EXPECT_NEAR(up->VY, 2, 1e-12);
    auto right = TParticle::CreatePolar(ParticleDrop, 0, 0, 90, 2, 1);
    EXPECT_NEAR(right->VX, 2, 1e-12);
    EXPECT_NEAR(right->VY, 0, 1e-12);
    auto left = TParticle::CreatePolar(ParticleDrop, 0, 0, -30, 2, 1);
    EXPECT_NEAR(left->VX, -1, 1e-12);
}

TEST_F(ParticlesTest, SplashBurstCountsAndSpread)
{
    struct Case {
        double strength, spread;
        size_t drops;
    };
    const Case cases[] = {
        {0, 15, 2},      // no strength: still two drops, both still
        {1.89, 15, 30},  // round(28.35) + 2
        {0.5, 5, 4},     // 2.5 rounds to the even 2
        {0.5, 7, 6},     // 3.5 rounds to the even 4
    };
    for (const Case& c : cases) {
        Particles.clear();
        // The number of drops is strength x spread, rounded with halves to even, plus 2: 0.5 x 5 =
        // 2.5 gives 2 + 2 = 4.
        SplashBurst(300, c.strength, c.spread);
        ASSERT_EQ(Particles.size(), c.drops) << c.strength << " x " << c.spread;
        for (const auto& p : Particles) {
            EXPECT_EQ(p->Kind, ParticleDrop);
            EXPECT_EQ(p->Y, 80.1);
            EXPECT_GE(p->X, 300 - 2 * c.spread);
            EXPECT_LT(p->X, 300 + 2 * c.spread);
            EXPECT_LE(std::hypot(p->VX, p->VY), c.strength + 1e-12);
            EXPECT_GE(p->Size, 1);
            EXPECT_LT(p->Size, 3);
            // Drops from the edges fly outwards, never more than 70 degrees from upright.
            if (c.strength > 0) {
                EXPECT_GE(p->VY, 0);
                // Sideways speed and offset from the centre must not have opposite signs; a drop
                // at the centre or flying straight up gives 0.
                EXPECT_GE(p->VX * (p->X - 300), 0);
            } else {
                EXPECT_EQ(p->VX, 0);
                EXPECT_EQ(p->VY, 0);
            }
        }
    }
}

TEST_F(ParticlesTest, RemovingADeadParticleSkipsNoneBehindIt)
{
    // Two dying particles stand next to each other on purpose: removing the first moves the second
    // into its place, where a loop that steps on regardless would miss it. The last one tries
    // removal at the end of the list.
    Particles.push_back(std::make_unique<TParticle>(ParticleDrop, 0, 70, 0, -1, 1));   // dies
    Particles.push_back(std::make_unique<TParticle>(ParticleDrop, 1, 70, 0, -1, 1));   // dies
    Particles.push_back(std::make_unique<TParticle>(ParticleDrop, 2, 200, 0.5, 0, 1)); // lives
    Particles.push_back(std::make_unique<TParticle>(ParticleDrop, 3, 60, 0, -1, 1));   // dies
    UpdateParticles();
    ASSERT_EQ(Particles.size(), 1u);
    // A second update would have put it at 3 instead of 2.5.
    EXPECT_EQ(Particles[0]->X, 2.5); // updated exactly once
    EXPECT_NEAR(Particles[0]->VY, -0.17, 1e-12);
}

} // namespace
