#include "world_fixture.h"

namespace {

using Pads = PondTest;

TEST_F(Pads, FloorQueriesUseTheFirstPadAndIncludeTheEnds)
{
    TLisc& first = AddPad(200, 50);  // 150..250
    TLisc& second = AddPad(260, 40); // 220..300
    struct Case {
        double x;
        const TLisc* pad;
    };
    const Case cases[] = {
        {150, &first}, {250, &first}, {230, &first}, // overlap: the pad created first
        {251, &second}, {300, &second},
        {149.999, nullptr}, {300.001, nullptr}, {600, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PadAt(c.x), c.pad) << c.x;
        EXPECT_EQ(IsOverPad(c.x), c.pad != nullptr) << c.x;
        EXPECT_EQ(FloorHeight(c.x), c.pad ? 80.0 : -1.0) << c.x;
    }
    // The floor looks at x only: no height ever puts a frog over open water on a floor.
    EXPECT_TRUE(IsAboveFloor(600, -0.5));
    EXPECT_FALSE(IsAboveFloor(600, -1));
    EXPECT_FALSE(IsAboveFloor(200, 80));
    EXPECT_TRUE(IsAboveFloor(200, 80.01));
}

TEST_F(Pads, CarryStandingFrogsOnlyAndBothOverlappingPadsCarry)
{
    AddPad(200, 50, 0.07);
    // 246..366: overlaps the first from 246 to 250, yet too little for the pads to bounce.
    AddPad(306, 60, -0.05);
    TZaba& shared = AddStandingFrog(248, ComputerSlot(0));
    TZaba& edge = AddStandingFrog(150, ComputerSlot(0)); // exactly at the first pad's left end
    TZaba& flying = AddFrog(210, 150, ComputerSlot(0));
    flying.State = Airborne;
    TZaba& swimming = AddFrog(220, 70, ComputerSlot(0));
    swimming.State = Swimming;

    UpdatePads();
    EXPECT_NEAR(shared.X, 248 + 0.07 - 0.05, 1e-12);
    EXPECT_NEAR(edge.X, 150.07, 1e-12);
    EXPECT_EQ(flying.X, 210);
    EXPECT_EQ(swimming.X, 220);
    EXPECT_NEAR(Liscie[0]->X, 200.07, 1e-12);
    EXPECT_NEAR(Liscie[1]->X, 305.95, 1e-12);
    EXPECT_EQ(Liscie[0]->VX, 0.07);
    EXPECT_EQ(Liscie[1]->VX, -0.05);
}

TEST_F(Pads, BounceOffTheFieldEndsOnTheirNextUpdate)
{
    TLisc& left = AddPad(0.05, 20, -0.1);
    TLisc& right = AddPad(815.95, 20, 0.1);
    UpdatePads();
    EXPECT_NEAR(left.X, -0.05, 1e-12);
    EXPECT_EQ(left.VX, 0.1);
    EXPECT_NEAR(right.X, 816.05, 1e-12);
    EXPECT_EQ(right.VX, -0.1);
    UpdatePads();
    EXPECT_NEAR(left.X, 0.05, 1e-12);
    EXPECT_NEAR(right.X, 815.95, 1e-12);
}

TEST_F(Pads, OverlappingPadsTurnApartKeepingTheirSpeeds)
{
    struct Case {
        double ax, avx, bx, bvx;
        double expectA, expectB; // drifts after one update of both
    };
    const Case cases[] = {
        {100, 0.08, 150, -0.06, -0.08, 0.06}, // A left of B: A goes left, B right
        {150, -0.08, 100, 0.06, 0.08, -0.06}, // A right of B
    };
    for (const Case& c : cases) {
        Liscie.clear();
        TLisc& a = AddPad(c.ax, 40, c.avx);
        TLisc& b = AddPad(c.bx, 40, c.bvx);
        UpdatePads();
        EXPECT_DOUBLE_EQ(a.VX, c.expectA) << c.ax << " " << c.bx;
        EXPECT_DOUBLE_EQ(b.VX, c.expectB) << c.ax << " " << c.bx;
    }
    // Equal X (after the move): the pad being updated gets the positive drift, the other the
    // negative one.
    Liscie.clear();
    TLisc& a = AddPad(400.0625, 40, -0.0625);
    TLisc& b = AddPad(400, 40, 0.09);
    a.Update();
    ASSERT_EQ(a.X, b.X);
    EXPECT_EQ(a.VX, 0.0625);
    EXPECT_LT(b.VX, 0);
    EXPECT_DOUBLE_EQ(std::fabs(b.VX), 0.09);
}

TEST_F(Pads, SpreadPadsGivesUpAfter101Passes)
{
    // Two pads wider than the field always overlap: each pass re-places both (two draws).
    AddPad(100, 900);
    AddPad(500, 900);
    SeedRandom(5);
    SpreadPads();
    const double next = RandomFloat();
    SeedRandom(5);
    for (int i = 0; i < 101 * 2; ++i)
        RandomFloat();
    EXPECT_EQ(next, RandomFloat());

    // A single pad is left alone and draws nothing.
    Liscie.clear();
    AddPad(100, 900);
    SeedRandom(5);
    SpreadPads();
    const double untouched = RandomFloat();
    SeedRandom(5);
    EXPECT_EQ(untouched, RandomFloat());
    EXPECT_EQ(Liscie[0]->X, 100);
}

TEST_F(Pads, SpreadPadsSeparatesPadsThatFit)
{
    for (int i = 0; i < 4; ++i)
        AddPad(400, 50);
    SpreadPads();
    for (size_t j = 0; j < Liscie.size(); ++j) {
        for (size_t k = j + 1; k < Liscie.size(); ++k) {
            EXPECT_LE((Liscie[j]->Radius + Liscie[k]->Radius) * 0.95,
                      Distance(Liscie[j]->X, Liscie[j]->Y, Liscie[k]->X, Liscie[k]->Y));
        }
        EXPECT_GE(Liscie[j]->X, 0);
        EXPECT_LT(Liscie[j]->X, 816);
    }
}

TEST_F(Pads, RandomPadsDriftSlowlyOnTheWaterLine)
{
    bool left = false, right = false;
    for (int i = 0; i < 200; ++i) {
        auto pad = TLisc::CreateRandom(60);
        EXPECT_EQ(pad->Y, 80);
        EXPECT_EQ(pad->VY, 0);
        EXPECT_EQ(pad->Radius, 60);
        EXPECT_EQ(pad->TextureSlot, 6);
        EXPECT_GE(std::fabs(pad->VX), 0.05);
        EXPECT_LT(std::fabs(pad->VX), 0.1);
        EXPECT_GE(pad->X, 0);
        EXPECT_LT(pad->X, 816);
        (pad->VX < 0 ? left : right) = true;
    }
    EXPECT_TRUE(left);
    EXPECT_TRUE(right);
}

} // namespace
