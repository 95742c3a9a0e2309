/*
 * Checks how held keys and a computer frog's choices become turns, hops, jumps and tongue shots. A
 * test puts frogs and flies in the global lists Zaby and Muchy, sets the injected keys where a
 * human plays, calls one steering step and reads the frog's fields. The keys must be set before
 * the step that reads them. Loops over cases empty the frog list for a fresh start where an
 * earlier frog could matter, and the tests of chance repeat a step often enough to judge its
 * spread.
 */
#include "default_keys.h"
#include "world_fixture.h"

namespace {

constexpr int KeyUp = 200, KeyKp8 = 72, KeyLeft = 203, KeyRight = 205, KeyRCtrl = 157;
constexpr int KeyW = 17, KeyA = 30, KeyD = 32, KeyLCtrl = 29;

using Control = PondTest;

TEST_F(Control, DefaultKeyTable)
{
    for (int c = 0; c < 2; ++c)
        for (int a = 0; a < 10; ++a)
            EXPECT_EQ(KeyBindings[c][a], DefaultKeyTable[c][a]) << c << "/" << a;
}

TEST_F(Control, HeldAndPressedActionsOverBothKeys)
{
    struct Tick {
        std::vector<int> keys;
        // Actions 4 and 9 are the tongue keys of players one and two; action 0 is player one's up,
        // which has two keys.
        bool down0, pressed0, menu0, down4, down9;
    };
    // The rows are consecutive ticks and cannot be reordered: the second is not a press only
    // because the first already held the same key.
    const Tick ticks[] = {
        {{KeyUp}, true, true, true, false, false},
        {{KeyUp}, true, false, false, false, false},          // held: no repeat
        {{KeyUp, KeyKp8}, true, true, true, false, false},    // the second key is a new press
        {{KeyKp8}, true, false, false, false, false},         // releasing one keeps it held
        {{}, false, false, false, false, false},
        {{KeyW}, false, false, true, false, false},           // player 2's up is a menu up
        {{KeyRCtrl}, false, false, false, true, false},       // the two Ctrl keys are independent
        {{KeyLCtrl}, false, false, false, false, true},
    };
    int n = 0;
    for (const Tick& t : ticks) {
        // The release and the new press both come before Update, so a key found in two rows
        // running counts as held, not as pressed again.
        Inp.ReleaseAllInjected();
        for (int k : t.keys)
            Inp.SetInjectedKey(k, true);
        Inp.Update();
        EXPECT_EQ(ActionDown(0), t.down0) << "tick " << n;
        EXPECT_EQ(ActionPressed(0), t.pressed0) << "tick " << n;
        EXPECT_EQ(MenuAction(0), t.menu0) << "tick " << n;
        EXPECT_EQ(ActionDown(4), t.down4) << "tick " << n;
        EXPECT_EQ(ActionDown(9), t.down9) << "tick " << n;
        ++n;
    }
    // An unbound alternate (0) never triggers, and actions outside the table are never down.
    EXPECT_FALSE(ActionDown(-1));
    EXPECT_FALSE(ActionDown(10));
}

TEST_F(Control, ComputerHopsOrJumpsAtItsTarget)
{
    struct Case {
        const char* name;
        int level;
        double flyX, flyY;
        int facing;
        double vx, vy; // exact take-off speeds; vy < 0 means "an easy frog's error"
    };
    // The frog stands at height 87.5, so a fly at 187.5 is B = 100 above it. The upward speed is
    // 1.8 * ln 100, about 8.29, and the sideways speed is 6 minus its root, about 3.12.
    const double p100 = 1.8 * std::log(100.0);
    // Height alone does not decide: the first fly is 40 above but 200 to the side, and gets the
    // plain hop of 3.2 and 3. Every frog starts facing right, so a facing of -1 shows that it
    // turned towards its fly before taking off.
    const Case cases[] = {
        {"far to the side", 2, 600, 127.5, 1, 3.2, 3},
        {"nearly overhead", 2, 365, 187.5, -1, -(6 - std::sqrt(p100)), p100},
        {"medium is exact", 1, 365, 187.5, -1, -(6 - std::sqrt(p100)), p100},
        {"level with it", 2, 350, 87.5, -1, -3.2, 3},        // B = 0: ln 0 is -inf, a hop
        {"nearly level", 1, 420, 88, 1, 3.2, 3},             // B = 0.5: negative power, a hop
        {"straight above keeps facing", 2, 400, 287.5, 1, 6 - std::sqrt(1.8 * std::log(200.0)),
         1.8 * std::log(200.0)},
    };
    for (const Case& c : cases) {
        Zaby.clear();
        Muchy.clear();
        TZaba& f = AddStandingFrog(400, ComputerSlot(c.level), 1);
        f.Target = &AddFly(c.flyX, c.flyY);
        ComputerJump(f);
        EXPECT_EQ(f.Facing, c.facing) << c.name;
        EXPECT_EQ(f.State, Airborne) << c.name;
        EXPECT_NEAR(f.VX, c.vx, 1e-12) << c.name;
        EXPECT_NEAR(f.VY, c.vy, 1e-12) << c.name;
    }
}

TEST_F(Control, OnlyEasyFrogsMissByUpToTenPercent)
{
    const double exact = 1.8 * std::log(100.0);
    bool missed = false;
    // The error is random, so each of the 50 jumps must keep within the limits, about 7.46 to 9.12
    // around 8.29, but only one of them has to differ from the exact speed.
    for (int i = 0; i < 50; ++i) {
        Zaby.clear();
        Muchy.clear();
        TZaba& f = AddStandingFrog(400, ComputerSlot(0), 1);
        f.Target = &AddFly(400, 187.5);
        ComputerJump(f);
        EXPECT_GE(f.VY, exact * 0.9);
        EXPECT_LE(f.VY, exact * 1.1);
        missed |= f.VY != exact;
    }
    EXPECT_TRUE(missed);
}

TEST_F(Control, ComputerWaitsWithoutATargetOrInTheAirAndIgnoresHumans)
{
    TZaba& idle = AddStandingFrog(400, ComputerSlot(2));
    ComputerJump(idle);
    EXPECT_EQ(idle.State, Standing);

    TZaba& flying = AddFrog(400, 200, ComputerSlot(2));
    flying.State = Airborne;
    flying.Target = &AddFly(600, 300);
    ComputerJump(flying);
    // The fly is far to the side, so a jump would have given a sideways speed.
    EXPECT_EQ(flying.VX, 0);

    TZaba& human = AddStandingFrog(400, HumanSlot(1));
    // With a target in place, only being human can hold this frog back.
    human.Target = flying.Target;
    ComputerJump(human);
    EXPECT_EQ(human.State, Standing);
    // A take-off plays a sound, so an empty list confirms that none of the three frogs left its
    // place.
    EXPECT_TRUE(Sounds_.empty());
}

TEST_F(Control, PressingLeftTurnsThenHoldingItHopsAfterTheCooldown)
{
    // The frog faces right, so the first Left only turns it and starts the cooldown.
    TZaba& f = AddStandingFrog(400, HumanSlot(1), 1);
    HoldKeys({KeyLeft});
    HumanKeys(f);
    EXPECT_EQ(f.Facing, -1);
    EXPECT_EQ(f.TurnCooldown, 10);
    EXPECT_EQ(f.State, Standing);
    int hopTick = 0;
    // Only HumanKeys steps the frog here, and the cooldown of 10 lets the hop through on the tenth
    // further call. The limit of 20 ends the loop if no hop comes, leaving hopTick at 0 to fail
    // the check.
    for (int t = 1; t <= 20 && !hopTick; ++t) {
        HoldKeys({KeyLeft});
        HumanKeys(f);
        if (f.State == Airborne)
            hopTick = t;
    }
    EXPECT_EQ(hopTick, 10);
    EXPECT_EQ(f.VX, -3.2);
    EXPECT_EQ(f.VY, 3);
    EXPECT_EQ(f.Facing, -1);

    // Left wins when both directions are held.
    TZaba& g = AddStandingFrog(400, HumanSlot(1), 1);
    HoldKeys({KeyLeft, KeyRight});
    HumanKeys(g);
    // Had Right won, this frog would have hopped and still faced right.
    EXPECT_EQ(g.Facing, -1);
    // Right for a frog facing right is a hop.
    TZaba& h = AddStandingFrog(400, HumanSlot(1), 1);
    HoldKeys({KeyRight});
    HumanKeys(h);
    EXPECT_EQ(h.VX, 3.2);
}

TEST_F(Control, AJumpInTheSameTickOverwritesTheHop)
{
    // It already faces left, so Left hops at once without a turn.
    TZaba& f = AddStandingFrog(400, HumanSlot(1), -1);
    HoldKeys({KeyLeft, KeyUp});
    HumanKeys(f);
    EXPECT_EQ(f.VY, 4);
    EXPECT_EQ(f.VX, -4);
    EXPECT_TRUE(f.JumpHeld);
    // The speeds show only the jump; the two sounds in this order show that the hop came first and
    // was overwritten.
    EXPECT_EQ(Sounds_, (std::vector<int>{SndHop, SndHopBig}));
}

TEST_F(Control, HoldingJumpBoostsUpTo9OncePerJump)
{
    struct Case {
        double vy;
        bool held, key;
        double vyAfter;
        bool heldAfter;
    };
    // The boost adds 0.5 a call and tests the speed before adding, so 8.9 still rises to 9.4. That
    // is why a jump can pass 9 but stays under 9.5.
    const Case cases[] = {
        {4, true, true, 4.5, true},
        {8.9, true, true, 9.4, true},
        {9, true, true, 9, false},    // at 9 the boost ends for this jump
        {5, false, true, 5, false},   // and cannot resume
        {5, true, false, 5, false},   // releasing the key ends it too
    };
    for (const Case& c : cases) {
        Zaby.clear();
        TZaba& f = AddFrog(400, 200, HumanSlot(2));
        f.State = Airborne;
        f.VY = c.vy;
        f.JumpHeld = c.held;
        if (c.key)
            HoldKeys({KeyW});
        else
            HoldKeys({});
        HumanKeys(f);
        EXPECT_DOUBLE_EQ(f.VY, c.vyAfter) << c.vy;
        EXPECT_EQ(f.JumpHeld, c.heldAfter) << c.vy;
    }

    // Whole jump: the upward speed never passes 9.5 and the boost never comes back.
    Zaby.clear();
    Gra->FrogsCollision = false;
    AddPad(400, 100);
    TZaba& f = AddStandingFrog(400, HumanSlot(1));
    double peak = 0;
    bool ended = false;
    for (int t = 0; t < 60; ++t) {
        HoldKeys({KeyUp});
        const double before = f.VY;
        f.Update();
        // The first tick is the take-off itself, so the comparison with the speed before it starts
        // at the second.
        if (t > 0 && f.State == Airborne) {
            // The flag is read before it is updated below, so the tick in which the boost ends is
            // not judged; from the next one on the speed must fall.
            if (ended) {
                ASSERT_LT(f.VY, before);
            }
            ended |= !f.JumpHeld;
        }
        peak = std::max(peak, f.VY);
    }
    EXPECT_TRUE(ended);
    // The lower bound proves that holding the key carried the boost nearly to its limit, well
    // above the take-off speed of 4.
    EXPECT_GT(peak, 8.8);
    EXPECT_LT(peak, 9.5);
}

TEST_F(Control, KeysDoNothingToASwimmingFrog)
{
    TZaba& f = AddFrog(400, 75, HumanSlot(1), 1);
    f.State = Swimming;
    HoldKeys({KeyLeft, KeyUp, KeyRCtrl});
    // SteerFrog covers movement and tongue together, so one call tests all three held keys.
    SteerFrog(f);
    EXPECT_EQ(f.Facing, 1);
    EXPECT_EQ(f.VY, 0);
    EXPECT_EQ(f.State, Swimming);
    EXPECT_FALSE(f.TongueOut);
    EXPECT_FALSE(f.JumpHeld);
}

TEST_F(Control, EachPlayerHasItsOwnKeys)
{
    TZaba& one = AddStandingFrog(300, HumanSlot(1), 1);
    TZaba& two = AddStandingFrog(500, HumanSlot(2), 1);
    HoldKeys({KeyA, KeyLCtrl});
    SteerFrog(one);
    SteerFrog(two);
    EXPECT_EQ(one.Facing, 1);
    EXPECT_FALSE(one.TongueOut);
    EXPECT_EQ(two.Facing, -1);
    EXPECT_TRUE(two.TongueOut);

    HoldKeys({KeyUp, KeyD});
    SteerFrog(one);
    EXPECT_EQ(one.VY, 4);
    EXPECT_EQ(two.State, Standing); // still turning: D is ignored during the cooldown
}

TEST_F(Control, TargetChoiceChanceBySkill)
{
    AddFly(100, 300);
    struct Case {
        TFrogSlot slot;
        double oneIn;
    };
    // With 40000 ticks, one in 80 expects 500 choices, one in 50 expects 800 and one in 20 expects
    // 2000. The 20 percent margins do not overlap, so a wrong skill's chance would fail.
    const Case cases[] = {{HumanSlot(1), 80}, {ComputerSlot(0), 80}, {ComputerSlot(1), 50}, {ComputerSlot(2), 20}};
    for (const Case& c : cases) {
        TZaba& f = AddStandingFrog(400, c.slot);
        const int ticks = 40000;
        int chosen = 0;
        for (int t = 0; t < ticks; ++t) {
            // Clearing the target makes every tick a fresh draw.
            f.Target = nullptr;
            ChooseTarget(f);
            chosen += f.Target != nullptr;
        }
        const double expected = ticks / c.oneIn;
        EXPECT_NEAR(chosen, expected, expected * 0.2) << c.oneIn;
    }

    // With no flies no frog ever gets a target, and nothing is drawn.
    Muchy.clear();
    TZaba& f = AddStandingFrog(400, ComputerSlot(2));
    // The same seed is used twice: the number after 200 calls equals the first number of a new
    // sequence only if those calls drew nothing.
    SeedRandom(3);
    for (int t = 0; t < 200; ++t)
        ChooseTarget(f);
    EXPECT_EQ(f.Target, nullptr);
    const double next = RandomFloat();
    SeedRandom(3);
    EXPECT_EQ(next, RandomFloat());
}

TEST_F(Control, FindNearestFlyPrefersTheFirstOfEquals)
{
    TZaba& f = AddStandingFrog(400, ComputerSlot(0));
    f.FindNearestFly();
    EXPECT_EQ(f.Target, nullptr);

    TMucha& far = AddFly(400, 300);
    TMucha& nearA = AddFly(430, 87.5);
    TMucha& nearB = AddFly(370, 87.5);
    f.FindNearestFly();
    // Both near flies are 30 away, so the later one must be strictly nearer to replace the first.
    EXPECT_EQ(f.Target, &nearA);
    (void)nearB;

    // With flies gone the target is kept... until the fly's destructor clears it.
    f.Target = &far;
    // The first fly in the list is the far one, the current target, and erasing it destroys it.
    Muchy.erase(Muchy.begin());
    EXPECT_EQ(f.Target, nullptr);
}

TEST_F(Control, TongueDecision)
{
    struct Case {
        const char* name;
        double flyX, flyY;
        TFrogState state;
        bool tongueOut, shoots;
    };
    // Reach is less than 120 to either side: 99.5 behind is enough, while exactly 120 is not.
    const Case cases[] = {
        {"in front, in reach", 500, 87.5, Standing, false, true},
        {"behind, in reach", 300.5, 87.5, Standing, false, true},
        {"at 120 exactly", 520, 87.5, Standing, false, false},
        {"in the air", 450, 150, Airborne, false, true},
        {"swimming", 450, 100, Swimming, false, false},
        {"tongue already out", 450, 100, Standing, true, false},
    };
    for (const Case& c : cases) {
        Muchy.clear();
        Zaby.clear();
        TZaba& f = AddFrog(400, 87.5, ComputerSlot(2), 1);
        f.State = c.state;
        f.TongueOut = c.tongueOut;
        // A small speed of the frog's own shows whether the tongue takes it over.
        f.VX = 0.25;
        f.Target = &AddFly(c.flyX, c.flyY);
        DecideTongue(f);
        if (c.shoots) {
            ASSERT_TRUE(f.TongueOut) << c.name;
            EXPECT_EQ(f.TongueLength, 7);
            // The tip leaves at 5 plus the frog's 0.25, in the direction the frog faces, even when
            // the fly is behind it.
            EXPECT_EQ(f.Tongue[0].VX, 5.25) << c.name;
            EXPECT_EQ(f.Tongue[0].VY, 0.5) << c.name;
        } else {
            EXPECT_EQ(f.TongueOut, c.tongueOut) << c.name;
            // This also holds for the tongue already out: the decision does not start it anew.
            EXPECT_EQ(f.TongueTicks, 0);
        }
    }

    // A human shoots on the tongue key, facing left.
    TZaba& h = AddStandingFrog(200, HumanSlot(1), -1);
    HoldKeys({KeyRCtrl});
    DecideTongue(h);
    ASSERT_TRUE(h.TongueOut);
    // This frog stands still, so nothing is added to the 5, and the sign follows its facing.
    EXPECT_EQ(h.Tongue[0].VX, -5);
}

} // namespace
