// Whole ponds run headless for thousands of ticks: computer frogs of every skill hunting the
// flies the game keeps releasing.
#include "world_fixture.h"

#include <map>

namespace {

class Scene : public PondTest, public ::testing::WithParamInterface<uint64_t> {
protected:
    // Pads and frogs as a level build makes them.
    void BuildLevel(const std::vector<TFrogSlot>& slots)
    {
        const int h = RandomInt(5);
        const double l = 100 - 20 * h;
        for (int i = 0; i < h + 2; ++i)
            Liscie.push_back(TLisc::CreateRandom(std::max(50.0, l + RandomFloat() * l)));
        SpreadPads();
        for (size_t i = 0; i < slots.size(); ++i) {
            Gra->Slots.push_back(slots[i]);
            Zaby.push_back(std::make_unique<TZaba>());
            TZaba& f = *Zaby.back();
            f.Number = static_cast<int32_t>(i);
            const TLisc& pad = *Liscie[RandomInt(static_cast<int>(Liscie.size()))];
            f.X = pad.X + RandomFloat() * pad.Radius;
            for (int tries = 1; tries < 101 && (f.X < 0 || f.X > PlayWidth); ++tries)
                f.X = pad.X + RandomFloat() * pad.Radius;
            f.Y = pad.Y + RandomFloat() * pad.Radius;
        }
    }

    // The world's share of one process tick, with the game's release of flies before it.
    void Tick(size_t maxFlies)
    {
        if (Muchy.size() < maxFlies && RandomInt(100) == 0)
            Muchy.push_back(TMucha::CreateRandom());
        UpdatePads();
        UpdateFlies();
        UpdateFrogs();
        UpdateParticles();
        UpdateRipples();
    }

    static bool HeldByATongue(const TMucha* fly)
    {
        for (const auto& f : Zaby)
            for (const TTongueSegment& s : f->Tongue)
                if (s.Fly == fly)
                    return true;
        return false;
    }
};

bool Finite(double v)
{
    return std::isfinite(v);
}

TEST_P(Scene, ComputerFrogsEatFliesAndEverythingStaysInBounds)
{
    SeedRandom(GetParam());
    Gra->FlySpeed = 1.2;
    BuildLevel({ComputerSlot(2), ComputerSlot(2), ComputerSlot(0), ComputerSlot(0), ComputerSlot(1),
                ComputerSlot(2)});

    int eatenFlies = 0, eatenPoints = 0, tonguesOut = 0, swims = 0, maxParticles = 0;
    std::map<const TMucha*, bool> wasInside;
    for (int t = 0; t < 6000; ++t) {
        Tick(10);

        for (const auto& fly : Muchy) {
            if (fly->Eaten) {
                ++eatenFlies;
                eatenPoints += fly->Points;
            }
        }
        for (const auto& f : Zaby) {
            ASSERT_TRUE(Finite(f->X) && Finite(f->Y) && Finite(f->VX) && Finite(f->VY)) << t;
            // The side limits turn a frog back after the tick that took it past them; a push
            // after that check may carry it one more tick (at most 10 units) further.
            ASSERT_GT(f->X, -120 - 25) << t;
            ASSERT_LT(f->X, PlayWidth + 120 + 25) << t;
            ASSERT_GT(f->Y, -200) << t;
            ASSERT_LT(f->Y, 700) << t;
            for (const TBone* leg : {f->HindLeg, f->FrontLeg})
                for (int i = 0; i < 2; ++i)
                    ASSERT_TRUE(Finite(leg[i].DrawX1) && Finite(leg[i].DrawY2)) << t;
            for (const TTongueSegment& s : f->Tongue) {
                ASSERT_TRUE(Finite(s.X) && Finite(s.Y) && Finite(s.Width)) << t;
                if (f->TongueOut) {
                    ASSERT_LT(Distance(s.X, s.Y, f->X, f->Y), 200) << t;
                }
            }
            tonguesOut += f->TongueOut;
            swims += f->State == Swimming;
        }
        // Entering flies come in from just outside; once in, they stay in. Tracked by address
        // only while alive: a new fly may reuse a freed one's memory.
        std::map<const TMucha*, bool> stillInside;
        for (const auto& fly : Muchy) {
            ASSERT_TRUE(Finite(fly->X) && Finite(fly->Y) && Finite(fly->Heading)) << t;
            if (fly->Eaten || HeldByATongue(fly.get()))
                continue;
            // Fast flies (FlySpeed 1.2) may overshoot a wall by a few units in one tick.
            const double slack = 8;
            const bool inside = fly->X >= -slack && fly->X <= PlayWidth + slack && fly->Y >= 90 - slack &&
                                fly->Y <= 480 + slack;
            const auto before = wasInside.find(fly.get());
            if (before != wasInside.end() && before->second) {
                ASSERT_TRUE(inside) << t << ": fly at " << fly->X << ", " << fly->Y;
            }
            stillInside[fly.get()] = inside || (before != wasInside.end() && before->second);
        }
        wasInside = std::move(stillInside);
        for (const auto& p : Particles)
            ASSERT_TRUE(Finite(p->X) && Finite(p->Y)) << t;
        for (const auto& r : Ripples)
            ASSERT_TRUE(Finite(r->Radius) && r->Alpha > 0) << t;
        maxParticles = std::max(maxParticles, static_cast<int>(Particles.size()));
    }

    int scored = 0;
    for (const TFrogSlot& s : Gra->Slots)
        scored += s.LevelScore;
    EXPECT_GE(eatenFlies, 20);
    EXPECT_EQ(scored, eatenPoints);
    EXPECT_GT(tonguesOut, 0);
    EXPECT_GT(maxParticles, 0);
    RecordProperty("eaten", eatenFlies);
    RecordProperty("swimming_frog_ticks", swims);
}

TEST_P(Scene, FliesRemovedWhileFrogsAimAndHoldThemLeaveNoReference)
{
    SeedRandom(GetParam() * 7 + 1);
    Gra->FlySpeed = 2.0;
    BuildLevel({ComputerSlot(2), ComputerSlot(2), ComputerSlot(2), ComputerSlot(0)});
    for (int t = 0; t < 3000; ++t) {
        Tick(12);
        // Now and then the world loses a fly by another way than a swallow.
        if (t % 97 == 0 && !Muchy.empty())
            Muchy.erase(Muchy.begin() + RandomInt(static_cast<int>(Muchy.size())));
        auto alive = [](const TMucha* fly) {
            return std::find_if(Muchy.begin(), Muchy.end(), [&](auto& m) { return m.get() == fly; }) != Muchy.end();
        };
        for (const auto& f : Zaby) {
            ASSERT_TRUE(!f->Target || alive(f->Target)) << t;
            for (const TTongueSegment& s : f->Tongue)
                ASSERT_TRUE(!s.Fly || alive(s.Fly)) << t;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, Scene, ::testing::Values(1u, 42u, 2026u));

} // namespace
