/*
 * Drives TRipple directly and through the global Ripples list, checking how a ripple grows, fades
 * and is removed.
 */
#include <gtest/gtest.h>

#include "flow/ripples.h"

namespace {

TEST(Ripples, LifetimeFollowsTheAlpha)
{
    struct Case {
        double alpha;
        int lives; // updates survived before the one that kills it
    };
    // An update takes 0.0024 from the alpha, and a result of zero or less kills: 0.1 has 0.0016
    // left after 41 updates, so the 42nd ends it.
    const Case cases[] = {{0, 0}, {-0.5, 0}, {0.0024, 0}, {0.1, 41}, {0.5, 208}, {1.501, 625}};
    for (const Case& c : cases) {
        TRipple r(0, 80, 10, c.alpha);
        int updates = 0;
        // The cap makes a ripple that never dies fail the check below instead of hanging the run.
        while (!r.Dead && updates < 1000) {
            r.Update();
            ++updates;
        }
        EXPECT_EQ(updates, c.lives + 1) << c.alpha;
    }
}

TEST(Ripples, GrowsByThreeTenthsPerTick)
{
    TRipple r(100, 80, 10, 0.5);
    r.Update();
    EXPECT_DOUBLE_EQ(r.Radius, 10.3);
    EXPECT_DOUBLE_EQ(r.Alpha, 0.5 - 0.0024);
    for (int i = 1; i < 50; ++i)
        r.Update();
    // Fifty additions of 0.3 to 10 gather rounding error, hence the tolerance.
    EXPECT_NEAR(r.Radius, 25, 1e-9);
    EXPECT_EQ(r.X, 100);
    EXPECT_EQ(r.Y, 80);
}

TEST(Ripples, RemovingADeadRippleSkipsNoneBehindIt)
{
    Ripples.clear();
    Ripples.push_back(std::make_unique<TRipple>(1, 80, 5, 0.001));
    // Ripples 1 and 2 die side by side: stepping on after erasing the first would miss the second.
    Ripples.push_back(std::make_unique<TRipple>(2, 80, 5, 0.0));
    Ripples.push_back(std::make_unique<TRipple>(3, 80, 5, 0.3));
    Ripples.push_back(std::make_unique<TRipple>(4, 80, 5, -1));
    Ripples.push_back(std::make_unique<TRipple>(5, 80, 5, 0.3));
    UpdateRipples();
    ASSERT_EQ(Ripples.size(), 2u);
    EXPECT_EQ(Ripples[0]->X, 3);
    EXPECT_EQ(Ripples[1]->X, 5);
    // Each survivor grew once, as a ripple of its own does in one update.
    TRipple once(0, 80, 5, 0.3);
    once.Update();
    EXPECT_EQ(Ripples[0]->Radius, once.Radius);
    EXPECT_EQ(Ripples[1]->Radius, once.Radius);
    Ripples.clear();
}

} // namespace
