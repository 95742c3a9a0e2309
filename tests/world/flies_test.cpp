/*
 * Tests how flies enter, move, turn and leave the world's list Muchy. Some tests update a single
 * fly directly; others call UpdateFlies, which moves the whole list and drops the eaten ones.
 * Frogs hold plain pointers to flies, as their target and on their tongue points, so the last test
 * checks that no such pointer outlives its fly.
 */
#include "world_fixture.h"

namespace {

using Flies = PondTest;

TEST_F(Flies, EnteringFliesTurnIntoTheFieldOnTheirFirstUpdate)
{
    // Counts entries from the left, the right and above. With equal chances each side gets about
    // 100 of the 300, so the limit of 60 leaves wide room for luck.
    int sides[3] = {0, 0, 0};
    for (int i = 0; i < 300; ++i) {
        auto fly = TMucha::CreateEntering(1, 4);
        EXPECT_GE(fly->VX, -0.5);
        // The starting VX may point either way, even out of the field. It is the first Update that
        // has to turn it inwards.
        EXPECT_LT(fly->VX, 0.5);
        EXPECT_GE(fly->MaxSpeed, 0.1);
        EXPECT_LT(fly->MaxSpeed, 0.5); // FlySpeed 0.4
        EXPECT_GE(fly->TargetY, 90);
        EXPECT_LE(fly->TargetY, 459);
        EXPECT_EQ(fly->Heading, 0);
        for (double c : fly->Color) {
            EXPECT_GT(c, 0.4);
            EXPECT_LE(c, 0.6);
        }
        // The start must be saved before Update moves the fly, because it alone tells which side
        // the fly came from.
        const double x0 = fly->X;
        const double y0 = fly->Y;
        fly->Update();
        if (x0 == -5) {
            ++sides[0];
            EXPECT_GE(y0, 90);
            EXPECT_LE(y0, 459);
            EXPECT_GT(fly->VX, 0);
        } else if (x0 == 816 + 5) {
            ++sides[1];
            EXPECT_LT(fly->VX, 0);
        } else {
            ++sides[2];
            EXPECT_EQ(y0, 485);
            EXPECT_GE(x0, 0);
            EXPECT_LT(x0, 816);
            EXPECT_LT(fly->VY, 0);
        }
    }
    for (int s : sides)
        EXPECT_GT(s, 60);
}

TEST_F(Flies, OneFlyInFourteenIsALargeOne)
{
    int large = 0;
    const int n = 7000;
    for (int i = 0; i < n; ++i) {
        auto fly = TMucha::CreateRandom();
        if (fly->Points == 2) {
            ++large;
            EXPECT_GE(fly->Size, 6);
            EXPECT_LT(fly->Size, 8);
        } else {
            ASSERT_EQ(fly->Points, 1);
            EXPECT_GE(fly->Size, 3.5);
            EXPECT_LT(fly->Size, 5.7);
        }
    }
    // 7000 / 14 is 500, and a quarter either way accepts 375 to 625.
    EXPECT_NEAR(large, n / 14.0, n / 14.0 * 0.25);
}

TEST_F(Flies, FliesStayInsideTheFieldGiveOrTakeOneTick)
{
    Gra->FlySpeed = 1.5;
    const size_t n = 40;
    for (size_t i = 0; i < n; ++i)
        Muchy.push_back(TMucha::CreateRandom());
    // A fly's limits are checked only from the tick after it was first seen inside, so one that
    // starts outside has time to come in.
    std::vector<bool> inside(n, false);
    double worst = 0;
    for (int t = 0; t < 3000; ++t) {
        struct Motion {
            double X, Y, VX, VY;
        };
        std::vector<Motion> before;
        for (const auto& f : Muchy)
            before.push_back({f->X, f->Y, f->VX, f->VY});
        UpdateFlies();
        // No fly may vanish here, or before[i] would describe a different fly from Muchy[i].
        ASSERT_EQ(Muchy.size(), n);
        for (size_t i = 0; i < n; ++i) {
            const TMucha& f = *Muchy[i];
            const Motion& b = before[i];
            if (!inside[i]) {
                inside[i] = f.X >= 0 && f.X <= 816 && f.Y >= 90 && f.Y <= 480;
                continue;
            }
            // A fly crosses a wall by one tick's motion at most, and beyond it never goes
            // further out: the wall has already turned it back.
            ASSERT_LE(f.X, std::max(b.X, 816 + std::fabs(b.VX))) << t;
            // With X 2 and VX -3 the limit is min(2, -3) = -3. From X -3 with VX 1 it is min(-3,
            // -1) = -3, so the fly may stay there but go no further.
            ASSERT_GE(f.X, std::min(b.X, 0 - std::fabs(b.VX))) << t;
            ASSERT_LE(f.Y, std::max(b.Y, 480 + std::fabs(b.VY))) << t;
            ASSERT_GE(f.Y, std::min(b.Y, 90 - std::fabs(b.VY))) << t;
            ASSERT_TRUE(f.X >= 0 || f.VX >= 0) << t;
            ASSERT_TRUE(f.X <= 816 || f.VX <= 0) << t;
            ASSERT_TRUE(f.Y >= 90 || f.VY >= 0) << t;
            ASSERT_TRUE(f.Y <= 480 || f.VY <= 0) << t;
            // Keeps the greatest distance beyond any of the four walls, over all flies and ticks.
            worst = std::max({worst, -f.X, f.X - 816, 90 - f.Y, f.Y - 480});
            ASSERT_GE(f.MaxSpeed, 0.1);
            ASSERT_LT(f.MaxSpeed, 1.6);
            ASSERT_GE(f.Heading, 0);
            ASSERT_LT(f.Heading, 360);
        }
    }
    EXPECT_LT(worst, 8);
    // A fly that never came in would have skipped every check above, so that counts as a failure.
    for (size_t i = 0; i < n; ++i)
        EXPECT_TRUE(inside[i]) << i;
}

TEST_F(Flies, HeadingTurnsOnlyWhenMovingOrAwayFromTheTarget)
{
    // Slow and at its target: the heading stays.
    TMucha& hover = AddFly(300, 200);
    hover.TargetX = 300;
    hover.TargetY = 200;
    hover.Heading = 77;
    hover.Update();
    EXPECT_EQ(hover.Heading, 77);

    // Fast to the right, far from its target: turns from 0 towards 270 (head to the right) by
    // 6 degrees per unit of speed.
    TMucha& fast = AddFly(300, 200);
    fast.VX = 3;
    fast.TargetX = 800;
    fast.TargetY = 200;
    fast.MaxSpeed = 0.2;
    fast.Update();
    // Speed 3 turns it by 18 degrees, from 0 down across the wrap to 342. The two degrees either
    // side allow for a speed that changes within the update.
    EXPECT_GT(fast.Heading, 340);
    EXPECT_LT(fast.Heading, 344);
}

// The two eaten flies stand next to each other at the front, so a loop that erased one and still
// stepped on would miss the second.
TEST_F(Flies, RemovingEatenFliesSkipsNoneAndClearsEveryReference)
{
    TMucha& a = AddFly(100, 200);
    TMucha& b = AddFly(200, 200);
    TMucha& c = AddFly(300, 200);
    c.VX = 1;
    a.MarkEaten();
    b.MarkEaten();

    TZaba& f = AddStandingFrog(400, ComputerSlot(0));
    TZaba& g = AddStandingFrog(500, ComputerSlot(0));
    f.Target = &a;
    g.Target = &c;
    for (int i = 0; i < TonguePoints; ++i)
        f.Tongue[i].Fly = i % 2 ? &a : &b; // every point, out or not
    g.Tongue[3].Fly = &c;

    UpdateFlies();
    ASSERT_EQ(Muchy.size(), 1u);
    EXPECT_EQ(Muchy[0].get(), &c);
    EXPECT_EQ(c.X, 301); // the fly behind the removed ones was updated too
    EXPECT_EQ(f.Target, nullptr);
    for (const TTongueSegment& s : f.Tongue)
        EXPECT_EQ(s.Fly, nullptr);
    // References to the living fly must survive the removal of the others.
    EXPECT_EQ(g.Target, &c);
    EXPECT_EQ(g.Tongue[3].Fly, &c);

    // Emptying the list directly must clear the references as well, with no UpdateFlies call to do
    // it.
    Muchy.clear();
    EXPECT_EQ(g.Target, nullptr);
    EXPECT_EQ(g.Tongue[3].Fly, nullptr);
}

} // namespace
