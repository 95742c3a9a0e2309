/*
 * Tests frogs through their life in the pond: building, jumping, landing, swimming, idling,
 * colliding and the pose of their legs. Most tests place frogs and pads at chosen points, set
 * state and speed by hand, run one step such as Update, Jump or UpdateLegs, and compare the result
 * with worked figures. Y grows upwards; a pad's surface lies at 80 and a standing frog of size 15
 * has its centre at 87.5. The world's lists (Zaby, Liscie, Ripples, Particles) and Sounds_ are
 * shared within a test, so table-driven cases clear what they count or collide with before adding
 * their own, which also ends references from the case before.
 */
#include "world_fixture.h"

#include <cstdint>

namespace {

using Frogs = PondTest;

TEST_F(Frogs, ConstructorSetsBonesAndDrawsTheFacing)
{
    bool left = false, right = false;
    // If both facings are equally likely, 50 frogs all facing one way come about once in 2^49
    // runs.
    for (int i = 0; i < 50; ++i) {
        TZaba f(100, 200, 15);
        ASSERT_TRUE(f.Facing == 1 || f.Facing == -1);
        (f.Facing < 0 ? left : right) = true;
    }
    EXPECT_TRUE(left && right);

    TZaba f(100, 200, 20);
    struct Bone {
        const TBone& b;
        double length, rest, stretch, half;
        int frame;
    };
    const Bone bones[] = {
        {f.HindLeg[0], 20, 285, 180, 3.0, 4}, {f.HindLeg[1], 20, 125, 170, 2.0, 5},
        {f.HindLeg[2], 12, 255, 200, 1.5, 6}, {f.FrontLeg[0], 6, 210, 250, 1.4, 7},
        {f.FrontLeg[1], 8, 220, 300, 2.0, 8},
    };
    // A new frog's bones start at their rest angle, so Angle and RestAngle are held against the
    // same column.
    for (const Bone& c : bones) {
        EXPECT_DOUBLE_EQ(c.b.Length, c.length);
        EXPECT_EQ(c.b.Angle, c.rest);
        EXPECT_EQ(c.b.RestAngle, c.rest);
        EXPECT_EQ(c.b.StretchAngle, c.stretch);
        EXPECT_EQ(c.b.HalfWidth, c.half);
        EXPECT_EQ(c.b.Frame, c.frame);
    }
    EXPECT_EQ(f.State, Standing);
    EXPECT_FALSE(f.TongueOut);
    EXPECT_EQ(f.Target, nullptr);

    PlayWidth = 640; // the world's width, whatever the screen's
    for (int i = 0; i < 100; ++i) {
        TZaba r;
        EXPECT_EQ(r.Size, 15);
        EXPECT_GE(r.X, 0);
        EXPECT_LT(r.X, 640);
        EXPECT_GE(r.Y, 0);
        EXPECT_LT(r.Y, 480);
        // The random X is a whole number.
        EXPECT_EQ(r.X, std::floor(r.X));
    }
}

TEST_F(Frogs, JumpSpeedsAndSounds)
{
    struct Case {
        double power;
        int facing;
        double vx, vy;
        int sound;
    };
    // The rows with a power of 0 or more fit VX = facing x (6 - sqrt(power)) and VY = power: 9
    // gives 3 and 9, and 36 gives no sideways speed at all. Any negative power, even -infinity,
    // gives the same fixed hop of 3.2 and 3.
    const Case cases[] = {
        {0, 1, 6, 0, SndHop},         {4, 1, 4, 4, SndHopBig},   {4, -1, -4, 4, SndHopBig},
        {9, 1, 3, 9, SndHopBig},      {36, -1, 0, 36, SndHopBig}, {-1, 1, 3.2, 3, SndHop},
        {-1, -1, -3.2, 3, SndHop},    {-INFINITY, 1, 3.2, 3, SndHop},
    };
    for (const Case& c : cases) {
        Sounds_.clear();
        TZaba f(100, 87.5, 15);
        f.Facing = c.facing;
        f.Jump(c.power);
        EXPECT_DOUBLE_EQ(f.VX, c.vx) << c.power;
        EXPECT_DOUBLE_EQ(f.VY, c.vy) << c.power;
        EXPECT_EQ(f.State, Airborne);
        // Comparing the whole list also catches a second sound, not just a wrong one.
        EXPECT_EQ(Sounds_, std::vector<int>{c.sound}) << c.power;
    }

    // Once the level is finished a jump changes nothing: no speed, no state, no sound.
    Gra->LevelFinished = true;
    Sounds_.clear();
    TZaba f(100, 87.5, 15);
    f.Jump(4);
    EXPECT_EQ(f.VY, 0);
    EXPECT_EQ(f.State, Standing);
    EXPECT_TRUE(Sounds_.empty());
}

TEST_F(Frogs, LandingOnAPadRipplesAtThePadOnlyWhenHard)
{
    struct Case {
        double y, vy;
        bool ripple;
    };
    const Case cases[] = {
        {89, -2, true},     // lands at -2.15
        {88, -0.86, true},  // lands at -1.01
        {88, -0.84, false}, // lands at -0.99
        {88, -0.5, false},  // lands at -0.65, feet exactly at the pad surface
    };
    Gra->FrogsCollision = false;
    for (const Case& c : cases) {
        Zaby.clear();
        Ripples.clear();
        Liscie.clear();
        // The pad's centre at 230 is away from the frog at 200, so a ripple placed at the frog
        // instead of the pad would show.
        TLisc& pad = AddPad(230, 60);
        TZaba& f = AddFrog(200, c.y, ComputerSlot(0));
        f.State = Airborne;
        f.VY = c.vy;
        f.Update();
        // Gravity takes 0.15 off the speed in the landing tick, and the ripple is judged by the
        // result: -0.86 becomes -1.01 and ripples, -0.84 becomes -0.99 and doesn't.
        const double landing = c.vy - 0.15;
        // This checks the table against the rule, not the frog, so a new row with the wrong flag
        // is caught at once.
        ASSERT_EQ(landing < -1, c.ripple);
        EXPECT_EQ(f.State, Standing) << c.y;
        EXPECT_EQ(f.Y, 87.5);
        EXPECT_EQ(f.VX, 0);
        EXPECT_EQ(f.VY, 0);
        if (c.ripple) {
            ASSERT_EQ(Ripples.size(), 1u) << c.vy;
            EXPECT_EQ(Ripples[0]->X, pad.X);
            EXPECT_EQ(Ripples[0]->Y, 80);
            EXPECT_DOUBLE_EQ(Ripples[0]->Radius, 45);
            // Harder landings give a stronger ripple: -2.15 gives 2.15 x 0.012 + 0.01 = 0.0358.
            EXPECT_DOUBLE_EQ(Ripples[0]->Alpha, -landing * 0.012 + 0.01);
        } else {
            EXPECT_TRUE(Ripples.empty()) << c.vy;
        }
    }
}

// Feet level with the surface (87.5 - 7.5 = 80) still count as standing. If level counted as
// above, a resting frog would take off again at every tick.
TEST_F(Frogs, FeetStrictlyAboveTheFloorMakeAStandingFrogAirborne)
{
    Gra->FrogsCollision = false;
    AddPad(200, 50);
    TZaba& f = AddStandingFrog(200, ComputerSlot(0));
    f.Update();
    EXPECT_EQ(f.State, Standing);
    EXPECT_EQ(f.Y, 87.5);
    // Carried off the pad's end: now above the pond's bottom, it falls.
    f.X = 251;
    f.Update();
    EXPECT_EQ(f.State, Airborne);
    EXPECT_DOUBLE_EQ(f.VY, -0.15);
}

TEST_F(Frogs, FallingInHeadsForTheNearestPadEdgeAway)
{
    struct Case {
        std::vector<std::pair<double, double>> pads; // x, radius
        int facingBefore, facingAfter;
    };
    // The frog falls in at X 500, and a pad's distance is measured to its edge: for the first row
    // |700 - 500| - 50 = 150 on the right against |200 - 500| - 50 = 250 on the left, so it turns
    // right.
    const Case cases[] = {
        {{{200, 50}, {700, 50}}, -1, 1},  // right pad's edge at 150, left pad's at 250
        {{{400, 50}, {700, 50}}, 1, -1},  // left pad's edge at 50
        {{{400, 50}, {650, 50}}, 1, -1},  // equally near: the first pad wins
        {{}, -1, -1},                     // no pad: keeps its facing
        {{{500, 30}}, 1, 1},              // only a pad right under it: keeps its facing
    };
    Gra->FrogsCollision = false;
    for (const Case& c : cases) {
        Zaby.clear();
        Liscie.clear();
        Particles.clear();
        Ripples.clear();
        for (auto [x, r] : c.pads)
            AddPad(x, r);
        // At 79 the feet are at 71.5, already under a pad's surface, so even the pad directly at X
        // 500 doesn't catch the frog and it goes into the water.
        TZaba& f = AddFrog(500, 79, ComputerSlot(0), c.facingBefore);
        f.State = Airborne;
        f.VY = -3;
        f.VX = 0.5;
        Sounds_.clear();
        f.Update();
        EXPECT_EQ(f.State, Swimming);
        EXPECT_EQ(f.Facing, c.facingAfter);
        // It keeps falling this tick, without gravity or drag.
        EXPECT_EQ(f.Y, 76);
        EXPECT_EQ(f.VY, -3);
        EXPECT_EQ(f.X, 500.5);
        EXPECT_EQ(Particles.size(), 28u + 2u); // round(3 x 0.63 x 15) + 2 drops
        ASSERT_EQ(Ripples.size(), 1u);
        EXPECT_EQ(Ripples[0]->X, 500);
        EXPECT_EQ(Ripples[0]->Radius, 13);
        // Falling at 3 gives 3 x 0.04 + 0.03 = 0.15.
        EXPECT_DOUBLE_EQ(Ripples[0]->Alpha, 3 * 0.04 + 0.03);
        // Only the presence of the splash is required, so other sounds in the same tick do no
        // harm.
        EXPECT_NE(std::find(Sounds_.begin(), Sounds_.end(), SndSplash), Sounds_.end());
    }
}

TEST_F(Frogs, SwimmingFrogBobsAndClimbsOutOrSwimsUnderADeepPad)
{
    Gra->FrogsCollision = false;
    AddPad(300, 50); // 250..350

    // Deep under the pad: held at its depth, swimming on beneath it.
    TZaba& deep = AddFrog(250, 60, ComputerSlot(0), 1);
    deep.State = Swimming;
    // At 1 unit a tick the frog goes from 250 to 360, past the pad's far end at 350, which leaves
    // some ten ticks to rise in open water.
    for (int t = 0; t < 110; ++t) {
        deep.Update();
        if (deep.X > 251 && deep.X < 350) {
            EXPECT_EQ(deep.Y, 60) << deep.X;
            EXPECT_EQ(deep.VY, 0);
        }
        ASSERT_EQ(deep.State, Swimming);
        EXPECT_EQ(deep.VX, 1);
    }
    EXPECT_GT(deep.X, 350);
    EXPECT_GT(deep.Y, 60); // surfacing on the far side

    // Near the surface: climbs onto the pad in the tick it reaches it.
    Zaby.clear();
    // At 75 it is close enough under the surface for the pad to lift it out in a single update,
    // where the frog at 60 passed beneath.
    TZaba& shallow = AddFrog(250, 75, ComputerSlot(0), 1);
    shallow.State = Swimming;
    shallow.Update();
    EXPECT_EQ(shallow.State, Standing);
    EXPECT_EQ(shallow.Y, 87.5);
    EXPECT_EQ(shallow.VX, 0);
}

TEST_F(Frogs, TheBottomStopsASinkingFrogWithoutHoldingItDown)
{
    Gra->FrogsCollision = false;
    // It starts airborne at 60, under the water line, so the first update already makes it a
    // swimmer, as the check in the loop demands.
    TZaba& f = AddFrog(400, 60, ComputerSlot(0), 1);
    f.State = Airborne;
    f.VY = -12; // a dive from high up
    double lowest = 1e9;
    for (int t = 0; t < 300; ++t) {
        f.Update();
        lowest = std::min(lowest, f.Y);
        ASSERT_EQ(f.State, Swimming);
    }
    // The dive must really get below 0, or the bottom would not be tested, and it may overshoot by
    // less than 15.
    EXPECT_LT(lowest, -1);
    EXPECT_GT(lowest, -15);
    EXPECT_GT(f.Y, 60); // back up at the water line, not stuck on the bottom
}

TEST_F(Frogs, SideLimitsTurnASwimmingFrogRound)
{
    Gra->FrogsCollision = false;
    for (int facing : {1, -1}) {
        Zaby.clear();
        TZaba& f = AddFrog(facing > 0 ? 816 + 110 : -110, 80, ComputerSlot(0), facing);
        f.State = Swimming;
        double farthest = 0;
        for (int t = 0; t < 60; ++t) {
            f.Update();
            // Measures how far the frog is beyond its own side of the field, so both directions
            // share the same checks.
            farthest = std::max(farthest, facing > 0 ? f.X - 816 : -f.X);
        }
        EXPECT_EQ(f.Facing, -facing);
        EXPECT_LE(farthest, 121.5);
        // From 110 it reaches the limit of 121 in about 11 ticks at 1 unit each. The other 49
        // bring it back to about 72, well under 90.
        EXPECT_LT(facing > 0 ? f.X - 816 : -f.X, 90);
    }
}

TEST_F(Frogs, BuoyancyKeepsASwimmingFrogNearTheWaterLine)
{
    Gra->FrogsCollision = false;
    TZaba& f = AddFrog(400, 40, ComputerSlot(0), 1);
    f.State = Swimming;
    double lowest = 1e9, highest = -1e9;
    for (int t = 0; t < 400; ++t) {
        f.Update();
        // The first ticks are left out because the frog starts at 40, far below the water line,
        // and needs time to settle. The speed limit below holds from the very start.
        if (t > 200) {
            lowest = std::min(lowest, f.Y);
            highest = std::max(highest, f.Y);
        }
        EXPECT_LE(std::fabs(f.VY), 2.2);
    }
    EXPECT_GT(lowest, 60);
    EXPECT_LT(highest, 100);
    EXPECT_EQ(f.State, Swimming);
}

TEST_F(Frogs, LegsBlendTowardsTheirPoseByState)
{
    struct Case {
        const char* name;
        TFrogState state;
        double y, vy;
        double hindTarget; int hindWeight; // for HindLeg[0], starting at 230
        double frontTarget; int frontWeight; // for FrontLeg[0], starting at 230
    };
    // Targets 285 and 210 are the rest angles given by the constructor, 180 and 250 the stretched
    // ones. The weight says how slowly a bone follows. A VY of exactly 0 in the water counts as
    // rising.
    const Case cases[] = {
        {"sinking", Swimming, 70, -1, 285, 20, 210, 20},
        {"rising", Swimming, 70, 0, 180, 6, 250, 6},
        {"standing", Standing, 87.5, 0, 285, 5, 210, 2},
        {"high", Airborne, 300, 2, 180, 5, 250, 4},
        {"landing", Airborne, 88, -2, 285, 5, 210, 2},
    };
    // Gives the "landing" frog a floor just beneath its feet, which are at 80.5.
    AddPad(400, 100);
    for (const Case& c : cases) {
        TZaba f(400, c.y, 15);
        f.Facing = 1;
        f.State = c.state;
        f.VY = c.vy;
        // 230 lies between the rest and stretch angles of both bones, so the direction of the
        // change shows which pose was chosen.
        f.HindLeg[0].Angle = 230;
        f.FrontLeg[0].Angle = 230;
        f.UpdateLegs();
        // The old angle counts hindWeight times and the target once: for "rising" that is (6 x 230
        // + 180) / 7, about 222.9.
        EXPECT_DOUBLE_EQ(f.HindLeg[0].Angle, (c.hindWeight * 230 + c.hindTarget) / (c.hindWeight + 1)) << c.name;
        EXPECT_DOUBLE_EQ(f.FrontLeg[0].Angle, (c.frontWeight * 230 + c.frontTarget) / (c.frontWeight + 1)) << c.name;
    }
}

TEST_F(Frogs, LegJointsChainFromHipAndShoulderAndMirrorWithFacing)
{
    for (int facing : {1, -1}) {
        TZaba f(300, 200, 15);
        f.Facing = facing;
        // The blend's target is then the angle each bone already has, so UpdateLegs only places
        // the joints and the expected positions stay simple.
        f.State = Standing; // bones at rest stay at rest
        f.UpdateLegs();
        EXPECT_EQ(f.HindLeg[0].StartX, 300 - 12.0 * facing);
        EXPECT_EQ(f.HindLeg[0].StartY, 193);
        EXPECT_EQ(f.FrontLeg[0].StartX, 300 + 3.0 * facing);
        EXPECT_EQ(f.FrontLeg[0].StartY, 199);
        for (const TBone* leg : {f.HindLeg, f.FrontLeg}) {
            // Both arrays have become plain pointers here and carry no length, so the count is
            // chosen by comparing addresses.
            const int count = leg == f.HindLeg ? 3 : 2;
            for (int i = 0; i < count; ++i) {
                const TBone& b = leg[i];
                const double a = b.Angle * DegToRad;
                if (i > 0) {
                    EXPECT_EQ(b.StartX, leg[i - 1].EndX);
                    EXPECT_EQ(b.StartY, leg[i - 1].EndY);
                }
                // Angle 0 points straight up, and facing mirrors only the X part. The thigh rests
                // at 285, whose sine is about -0.97, so the knee comes out ahead of the hip.
                EXPECT_NEAR(b.EndX, b.StartX - std::sin(a) * b.Length * facing, 1e-9);
                EXPECT_NEAR(b.EndY, b.StartY + std::cos(a) * b.Length, 1e-9);
                // The drawn band reaches 2 units beyond each joint.
                EXPECT_NEAR(Distance(b.DrawX1, b.DrawY1, b.DrawX2, b.DrawY2), b.Length + 4, 1e-9);
                // The length alone would also fit a band shifted along the bone. This check fixes
                // its near end.
                EXPECT_NEAR(Distance(b.DrawX1, b.DrawY1, b.StartX, b.StartY), 2, 1e-9);
            }
        }
        // Standing, the thigh points forward: its knee is ahead of the hip.
        EXPECT_GT((f.HindLeg[0].EndX - f.HindLeg[0].StartX) * facing, 0);
    }
}

TEST_F(Frogs, DozesAfter500StandingTicksUntilItActs)
{
    TZaba& f = AddStandingFrog(200, ComputerSlot(0));
    for (int t = 1; t <= 600; ++t) {
        f.UpdateIdle();
        // BlinkTicks normally counts down from 3, so a value that stays at 3 means the eyes are
        // kept shut.
        if (t >= 500)
            ASSERT_EQ(f.BlinkTicks, 3) << t;
        else
            ASSERT_LE(f.BlinkTicks, 3);
    }
    // The count stops at its limit: the frog sleeps on instead of the counter going negative.
    f.IdleTicks = INT32_MAX - 1;
    // The first call brings the counter to INT32_MAX, and the next two must leave it there, since
    // adding one more would overflow a signed int.
    for (int t = 0; t < 3; ++t) {
        f.UpdateIdle();
        EXPECT_EQ(f.IdleTicks, INT32_MAX);
        EXPECT_EQ(f.BlinkTicks, 3);
    }
    f.ShootTongue(5, 0.5);
    EXPECT_EQ(f.IdleTicks, 0);
    // Off the ground the idle count stays at 0 and the blink runs on: it stood at 3 and drops to
    // 2.
    f.State = Airborne;
    f.UpdateIdle();
    EXPECT_EQ(f.IdleTicks, 0);
    EXPECT_EQ(f.BlinkTicks, 2);

    // Blinks of 3 ticks come about once in 50 ticks.
    TZaba g(0, 0, 15);
    // An airborne frog never dozes. A standing one would be held at 3 after 500 ticks and show no
    // further blinks to count.
    g.State = Airborne;
    int blinks = 0;
    for (int t = 0; t < 5000; ++t) {
        const int before = g.BlinkTicks;
        g.UpdateIdle();
        // A blink starts when the counter jumps back to 3 from 1 or 0. About 100 are expected in
        // 5000 ticks, and half of that is allowed either way.
        if (before <= 1 && g.BlinkTicks == 3)
            ++blinks;
    }
    EXPECT_GT(blinks, 50);
    EXPECT_LT(blinks, 150);
}

TEST_F(Frogs, CollisionsPushBothFrogsApartWithClamps)
{
    struct Case {
        const char* name;
        double fx, fy, fvx, fvy, ox, oy, ovx, ovy;
        double efvx, efvy, eovx, eovy;
    };
    const Case cases[] = {
        // Same point: F is pushed down (bearing 0), O up, at the least speed 0.1.
        {"coincident", 100, 100, 0, 0, 100, 100, 0, 0, 0, -0.1, 0, 0.1},
        // O to the right of F: bearing 270; s = 20; F keeps 0.3 of its speed.
        {"clamped", 100, 100, 40, 0, 110, 100, 0, 0, -20 + 12, 0, 10, 0},
        {"head-on", 100, 100, 3, 0, 110, 100, -3, 0, -3 + 0.9, 0, 3 - 0.9, 0},
    };
    for (const Case& c : cases) {
        Zaby.clear();
        TZaba& f = AddFrog(c.fx, c.fy, ComputerSlot(0));
        TZaba& o = AddFrog(c.ox, c.oy, ComputerSlot(0));
        f.VX = c.fvx; f.VY = c.fvy; o.VX = c.ovx; o.VY = c.ovy;
        f.State = Standing;
        o.State = Standing;
        // Set to values the collision has to undo: the hit must wake both frogs and drop a held
        // jump.
        f.IdleTicks = o.IdleTicks = 77;
        f.JumpHeld = o.JumpHeld = true;
        // A single call on F handles the pair, so O's speed, state and counters must change as
        // well.
        f.CollideFrogs();
        EXPECT_NEAR(f.VX, c.efvx, 1e-9) << c.name;
        EXPECT_NEAR(f.VY, c.efvy, 1e-9) << c.name;
        EXPECT_NEAR(o.VX, c.eovx, 1e-9) << c.name;
        EXPECT_NEAR(o.VY, c.eovy, 1e-9) << c.name;
        EXPECT_EQ(f.State, Airborne);
        EXPECT_EQ(o.State, Airborne);
        EXPECT_EQ(f.IdleTicks + o.IdleTicks, 0);
        EXPECT_FALSE(f.JumpHeld || o.JumpHeld);
    }

    // 24 units apart (0.8 x (15 + 15)) they just miss.
    Zaby.clear();
    TZaba& f = AddFrog(100, 100, ComputerSlot(0));
    TZaba& o = AddFrog(124, 100, ComputerSlot(0));
    // A distance equal to the limit is no hit; only a smaller one is.
    f.CollideFrogs();
    EXPECT_EQ(f.VX, 0);
    EXPECT_EQ(o.VX, 0);
    EXPECT_EQ(f.State, Standing);
}

TEST_F(Frogs, FrogsPassThroughEachOtherWithoutCollisions)
{
    for (bool collide : {false, true}) {
        Zaby.clear();
        Gra->FrogsCollision = collide;
        TZaba& a = AddFrog(300, 300, ComputerSlot(0));
        // 5 units apart is well within the 24 at which frogs touch, so only the setting decides
        // whether they are pushed.
        TZaba& b = AddFrog(305, 300, ComputerSlot(0));
        a.State = b.State = Airborne;
        UpdateFrogs();
        if (collide) {
            EXPECT_LT(a.VX, 0);
            EXPECT_GT(b.VX, 0);
        } else {
            EXPECT_EQ(a.VX, 0);
            EXPECT_EQ(b.VX, 0);
            // Without the push, gravity is the one thing that changes the speed in this tick.
            EXPECT_DOUBLE_EQ(a.VY, -0.15);
        }
    }
}

TEST_F(Frogs, SideLimitsTurnAFrogBack)
{
    Gra->FrogsCollision = false;
    // An airborne frog two short of a side limit, flying at it: it takes the step, then turns.
    for (int side : {-1, 1}) {
        SCOPED_TRACE(side);
        Zaby.clear();
        const double limit = side < 0 ? -121 : 816 + 121;
        // For the right side this starts at 935 with speed 2 and lands exactly on 937. Reaching
        // the limit is enough to turn; the frog needn't pass it.
        TZaba& f = AddFrog(limit - 2 * side, 300, ComputerSlot(0));
        f.State = Airborne;
        f.VX = 2 * side;
        f.Update();
        EXPECT_EQ(f.X, limit);
        // Multiplying by side makes outward speed positive on both sides, so a negative product
        // means the frog is heading back.
        EXPECT_LT(f.VX * side, 0);
    }
}

} // namespace
