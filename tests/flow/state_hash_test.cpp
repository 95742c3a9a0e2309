// The full state's hash: every field a tick reads or writes changes its own group's hash and no
// other, and a pond made again from the same seed hashes the same.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "flow/flow_fixture.h"
#include "flow/state_hash.h"

namespace {

class StateHashTest : public FlowTest {
protected:
    // A level with a fly held by a tongue, a target, a particle and a ripple.
    void BuildScene()
    {
        // A sky of its own: the last game's ambience pause would change the draws.
        delete Niebo;
        Niebo = new TNiebo();
        SeedRandom(77);
        StartGame(3, 2);
        Muchy.push_back(TMucha::CreateRandom());
        Muchy.push_back(TMucha::CreateRandom());
        Zaby[0]->Target = Muchy[1].get();
        Zaby[1]->Tongue[0].Fly = Muchy[0].get();
        SplashBurst(300, 2, 1);
        Ripples.push_back(std::make_unique<TRipple>(100, 80, 5, 0.5));
    }
};

TEST_F(StateHashTest, EachFieldChangesItsOwnGroupOnly)
{
    struct Case {
        const char* What;
        TStateGroup Group;
        std::function<void()> Change;
    };
    const Case cases[] = {
        {"frog x", TStateGroup::Frogs, [] { Zaby[2]->X += 1e-9; }},
        {"frog blink", TStateGroup::Frogs, [] { Zaby[0]->BlinkTicks += 1; }},
        {"frog leg bone", TStateGroup::Frogs, [] { Zaby[1]->FrontLeg[1].DrawY2 += 1; }},
        {"frog target", TStateGroup::Frogs, [] { Zaby[0]->Target = Muchy[0].get(); }},
        {"tongue holds another fly", TStateGroup::Frogs, [] { Zaby[1]->Tongue[0].Fly = Muchy[1].get(); }},
        {"tongue width", TStateGroup::Frogs, [] { Zaby[1]->Tongue[6].Width = 0.25; }},
        {"frog colour", TStateGroup::Frogs, [] { Zaby[1]->Color.A = 0.5f; }},
        {"fly eaten", TStateGroup::Flies, [] { Muchy[1]->Eaten = true; }},
        {"fly wing", TStateGroup::Flies, [] { Muchy[0]->WingPhase += 0.5; }},
        {"pad mirrored", TStateGroup::Pads, [] { Liscie[0]->Mirrored = !Liscie[0]->Mirrored; }},
        {"pad colour", TStateGroup::Pads, [] { Liscie.back()->Color[2] += 0.01; }},
        {"particle spin", TStateGroup::Particles, [] { Particles.back()->Spin += 1; }},
        {"particle gone", TStateGroup::Particles, [] { Particles.pop_back(); }},
        {"ripple dead", TStateGroup::Ripples, [] { Ripples[0]->Dead = true; }},
        {"sky time", TStateGroup::Sky, [] { Niebo->Time += 1; }},
        {"sky colour", TStateGroup::Sky, [] { Niebo->Tint.G += 0.01f; }},
        {"sky key", TStateGroup::Sky, [] { Niebo->SkyKeys[9].Greyness += 1; }},
        {"ambience pause", TStateGroup::Sky, [] { Niebo->AmbienceCooldown += 1; }},
        {"level", TStateGroup::Game, [] { Gra->Level += 1; }},
        {"score", TStateGroup::Game, [] { Gra->Slots[2].TotalScore += 1; }},
        {"message", TStateGroup::Game, [] { Gra->Messages[0].Text += "!"; }},
        {"message timer", TStateGroup::Game, [] { Gra->MessageTimer -= 1; }},
        {"generator", TStateGroup::Generator, [] { RandomFloat(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        BuildScene();
        const TStateHash before = HashWorldState();
        EXPECT_EQ(HashWorldState(), before); // hashing changes nothing
        c.Change();
        const TStateHash after = HashWorldState();
        for (int g = 0; g < StateGroupCount; ++g) {
            if (g == static_cast<int>(c.Group))
                EXPECT_NE(after.Groups[g], before.Groups[g]) << StateGroupName(static_cast<TStateGroup>(g));
            else
                EXPECT_EQ(after.Groups[g], before.Groups[g]) << StateGroupName(static_cast<TStateGroup>(g));
        }
        EXPECT_EQ(after.FirstDifference(before), static_cast<int>(c.Group));
        EXPECT_NE(after.Combined(), before.Combined());
    }
}

TEST_F(StateHashTest, TheSameSeedAndTicksGiveTheSameHash)
{
    auto run = [this] {
        BuildScene();
        for (int t = 0; t < 300; ++t) {
            Gra->Step();
            UpdatePads();
            UpdateFlies();
            UpdateFrogs();
            UpdateParticles();
            UpdateRipples();
        }
        return HashWorldState();
    };
    const TStateHash first = run();
    EXPECT_EQ(run(), first);
    EXPECT_EQ(first.FirstDifference(first), -1);
    EXPECT_STREQ(StateGroupName(TStateGroup::Generator), "generator");
}

} // namespace
