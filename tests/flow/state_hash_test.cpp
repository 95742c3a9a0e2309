// The full state's hash: every field a tick reads or writes (all that a snapshot saves) changes
// its own group's hash and no other, a snapshot puts each back, and a pond made again from the
// same seed hashes the same.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "flow/flow_fixture.h"
#include "flow/snapshot.h"
#include "flow/state_hash.h"
#include "flow/tick.h"

namespace {

// Checks the hash of the pond's state, group by group, against a table of single changes. The
// first two tests walk that table: for each row they build the scene anew, take a hash, make the
// row's change and hash again, the second one also saving before the change and loading after it.
// The third plays the same seed and input twice and compares the end states. The world is held in
// globals that live on between rows and tests, so BuildScene has to run before a hash is taken or
// a change is made.
class StateHashTest : public FlowTest {
protected:
    // A level with a fly held by a tongue, a target, a particle and a ripple.
    void BuildScene()
    {
        // A sky of its own: the last game's ambience pause would change the draws.
        delete Niebo;
        // The pointer dangles between the delete and this line, so nothing that reads the sky may
        // come between them.
        Niebo = new TNiebo();
        // Seeding follows the construction, so whatever the constructor may draw cannot shift the
        // sequence that the steps below start from.
        SeedRandom(77);
        // By the end of BuildScene the table needs at least two frogs, three slots, and an entry
        // in each of Liscie, Messages and Ambience. Indexing or popping an empty list would be
        // undefined behaviour, not a failed check.
        StartGame(3, 2);
        // Two flies let a pointer to one be moved to the other: the row "frog target" turns frog 0
        // from fly 1 to fly 0, and "tongue holds another fly" goes from fly 0 to fly 1.
        Muchy.push_back(TMucha::CreateRandom());
        Muchy.push_back(TMucha::CreateRandom());
        // The links are raw pointers to the flies themselves, so they would survive Muchy growing
        // and moving its smart pointers.
        Zaby[0]->Target = Muchy[1].get();
        Zaby[1]->Tongue[0].Fly = Muchy[0].get();
        // At least one particle has to come of this, because the particle rows work on
        // Particles.back() and one of them pops it.
        SplashBurst(300, 2, 1);
        // The ripple has to start with Dead false: the row "ripple dead" sets it to true, and a
        // row that changes nothing fails both table tests.
        Ripples.push_back(std::make_unique<TRipple>(100, 80, 5, 0.5));
    }
};

// Every field of the pond's objects, of the sky, the game and the generator, changed one at a
// time: the state a snapshot saves, all of which the hash must see.
struct TFieldChange {
    // Goes into the failure message through SCOPED_TRACE, which is how a failing row is told from
    // the others.
    const char* What;
    // The one group whose hash must move; cast to int, it is also the index into
    // TStateHash::Groups.
    TStateGroup Group;
    // Must leave the state different from what BuildScene made. Most rows add to a value or flip
    // it; those that assign, such as "frog alpha" with 0.5, rely on the scene holding another
    // value.
    std::function<void()> Change;
};

// The table is built once, before the loop's first BuildScene, so a row may not hold a pointer to
// an object: each lambda looks its object up when it runs. A new field that a tick reads or writes
// needs a row here, or neither table test will notice it missing from the hash or the snapshot.
// The step of 1e-9 for "frog x" also shows that the hash does not round positions.
std::vector<TFieldChange> EveryField()
{
    using G = TStateGroup;
    // These helpers capture nothing, so the [=] in the rows copies only the helper and the lookup
    // is made afresh in each scene. Frog 1, not frog 0, also shows that the hash goes beyond the
    // first frog.
    auto frog = [] { return Zaby[1].get(); };
    auto bone = [] { return &Zaby[1]->HindLeg[2]; };
    // A segment in the middle of the tongue; the rows for the width and the held fly use segments
    // 6 and 0, so the hash has to cover more than one place in the array.
    auto seg = [] { return &Zaby[1]->Tongue[3]; };
    auto fly = [] { return Muchy[0].get(); };
    // The last pad, while "pad mirrored" uses the first, so both ends of the list are seen.
    auto pad = [] { return Liscie.back().get(); };
    auto part = [] { return Particles.back().get(); };
    // Needs three slots or more. The row "slot gone" pops the last one instead, which tests that
    // the length of the list counts too.
    auto slot = [] { return &Gra->Slots[2]; };
    return {
        {"frog number", G::Frogs, [=] { frog()->Number += 1; }},
        {"frog x", G::Frogs, [=] { frog()->X += 1e-9; }},
        {"frog y", G::Frogs, [=] { frog()->Y += 0.25; }},
        {"frog vx", G::Frogs, [=] { frog()->VX += 0.25; }},
        {"frog vy", G::Frogs, [=] { frog()->VY += 0.25; }},
        {"frog size", G::Frogs, [=] { frog()->Size += 0.25; }},
        {"frog red", G::Frogs, [=] { frog()->Color.R += 0.125f; }},
        {"frog green", G::Frogs, [=] { frog()->Color.G += 0.125f; }},
        {"frog blue", G::Frogs, [=] { frog()->Color.B += 0.125f; }},
        {"frog alpha", G::Frogs, [=] { frog()->Color.A = 0.5f; }},
        {"frog target", G::Frogs, [] { Zaby[0]->Target = Muchy[0].get(); }},
        {"frog facing", G::Frogs, [=] { frog()->Facing = -frog()->Facing; }},
        {"frog state", G::Frogs, [=] { frog()->State = frog()->State == Swimming ? Standing : Swimming; }},
        {"tongue out", G::Frogs, [=] { frog()->TongueOut = !frog()->TongueOut; }},
        {"tongue ticks", G::Frogs, [=] { frog()->TongueTicks += 1; }},
        {"tongue length", G::Frogs, [=] { frog()->TongueLength += 1; }},
        {"tongue x", G::Frogs, [=] { seg()->X += 0.25; }},
        {"tongue y", G::Frogs, [=] { seg()->Y += 0.25; }},
        {"tongue vx", G::Frogs, [=] { seg()->VX += 0.25; }},
        {"tongue vy", G::Frogs, [=] { seg()->VY += 0.25; }},
        {"tongue width", G::Frogs, [] { Zaby[1]->Tongue[6].Width = 0.25; }},
        {"tongue holds another fly", G::Frogs, [] { Zaby[1]->Tongue[0].Fly = Muchy[1].get(); }},
        {"bone angle", G::Frogs, [=] { bone()->Angle += 0.25; }},
        {"bone length", G::Frogs, [=] { bone()->Length += 0.25; }},
        {"bone rest angle", G::Frogs, [=] { bone()->RestAngle += 0.25; }},
        {"bone stretch angle", G::Frogs, [=] { bone()->StretchAngle += 0.25; }},
        {"bone half width", G::Frogs, [=] { bone()->HalfWidth += 0.25; }},
        {"bone frame", G::Frogs, [=] { bone()->Frame += 1; }},
        {"bone start x", G::Frogs, [=] { bone()->StartX += 0.25; }},
        {"bone start y", G::Frogs, [=] { bone()->StartY += 0.25; }},
        {"bone end x", G::Frogs, [=] { bone()->EndX += 0.25; }},
        {"bone end y", G::Frogs, [=] { bone()->EndY += 0.25; }},
        {"bone draw x1", G::Frogs, [=] { bone()->DrawX1 += 0.25; }},
        {"bone draw y1", G::Frogs, [=] { bone()->DrawY1 += 0.25; }},
        {"bone draw x2", G::Frogs, [=] { bone()->DrawX2 += 0.25; }},
        {"bone draw y2", G::Frogs, [=] { bone()->DrawY2 += 0.25; }},
        {"front leg", G::Frogs, [] { Zaby[1]->FrontLeg[1].DrawY2 += 1; }},
        {"jump held", G::Frogs, [=] { frog()->JumpHeld = !frog()->JumpHeld; }},
        {"turn cooldown", G::Frogs, [=] { frog()->TurnCooldown += 1; }},
        {"idle ticks", G::Frogs, [=] { frog()->IdleTicks += 1; }},
        {"blink", G::Frogs, [] { Zaby[0]->BlinkTicks += 1; }},

        {"fly x", G::Flies, [=] { fly()->X += 0.25; }},
        {"fly y", G::Flies, [=] { fly()->Y += 0.25; }},
        {"fly vx", G::Flies, [=] { fly()->VX += 0.25; }},
        {"fly vy", G::Flies, [=] { fly()->VY += 0.25; }},
        {"fly target x", G::Flies, [=] { fly()->TargetX += 0.25; }},
        {"fly target y", G::Flies, [=] { fly()->TargetY += 0.25; }},
        {"fly top speed", G::Flies, [=] { fly()->MaxSpeed += 0.25; }},
        {"fly heading", G::Flies, [=] { fly()->Heading += 0.25; }},
        {"fly wing", G::Flies, [=] { fly()->WingPhase += 0.5; }},
        {"fly size", G::Flies, [=] { fly()->Size += 0.25; }},
        {"fly red", G::Flies, [=] { fly()->Color[0] += 0.125; }},
        {"fly green", G::Flies, [=] { fly()->Color[1] += 0.125; }},
        {"fly blue", G::Flies, [=] { fly()->Color[2] += 0.125; }},
        {"fly points", G::Flies, [=] { fly()->Points += 1; }},
        {"fly eaten", G::Flies, [] { Muchy[1]->Eaten = true; }},

        {"pad x", G::Pads, [=] { pad()->X += 0.25; }},
        {"pad y", G::Pads, [=] { pad()->Y += 0.25; }},
        {"pad vx", G::Pads, [=] { pad()->VX += 0.25; }},
        {"pad vy", G::Pads, [=] { pad()->VY += 0.25; }},
        {"pad radius", G::Pads, [=] { pad()->Radius += 0.25; }},
        {"pad red", G::Pads, [=] { pad()->Color[0] += 0.01; }},
        {"pad green", G::Pads, [=] { pad()->Color[1] += 0.01; }},
        {"pad blue", G::Pads, [=] { pad()->Color[2] += 0.01; }},
        {"pad texture", G::Pads, [=] { pad()->TextureSlot += 1; }},
        {"pad mirrored", G::Pads, [] { Liscie[0]->Mirrored = !Liscie[0]->Mirrored; }},

        {"particle x", G::Particles, [=] { part()->X += 0.25; }},
        {"particle y", G::Particles, [=] { part()->Y += 0.25; }},
        {"particle vx", G::Particles, [=] { part()->VX += 0.25; }},
        {"particle vy", G::Particles, [=] { part()->VY += 0.25; }},
        {"particle size", G::Particles, [=] { part()->Size += 0.25; }},
        {"particle weight", G::Particles, [=] { part()->Weight += 0.25; }},
        {"particle cell", G::Particles, [=] { part()->Cell += 1; }},
        {"particle angle", G::Particles, [=] { part()->Angle += 0.25; }},
        {"particle spin", G::Particles, [=] { part()->Spin += 1; }},
        {"particle red", G::Particles, [=] { part()->Color[0] += 0.125; }},
        {"particle green", G::Particles, [=] { part()->Color[1] += 0.125; }},
        {"particle blue", G::Particles, [=] { part()->Color[2] += 0.125; }},
        {"particle alpha", G::Particles, [=] { part()->Color[3] -= 0.125; }},
        {"particle kind", G::Particles, [=] { part()->Kind ^= 1; }},
        {"particle dead", G::Particles, [=] { part()->Dead = !part()->Dead; }},
        {"particle gone", G::Particles, [] { Particles.pop_back(); }},

        {"ripple x", G::Ripples, [] { Ripples[0]->X += 0.25; }},
        {"ripple y", G::Ripples, [] { Ripples[0]->Y += 0.25; }},
        {"ripple radius", G::Ripples, [] { Ripples[0]->Radius += 0.25; }},
        {"ripple alpha", G::Ripples, [] { Ripples[0]->Alpha += 0.25; }},
        {"ripple dead", G::Ripples, [] { Ripples[0]->Dead = true; }},

        {"sky zenith", G::Sky, [] { Niebo->Zenith.B += 0.01f; }},
        {"sky horizon", G::Sky, [] { Niebo->Horizon.R += 0.01f; }},
        {"sky colour", G::Sky, [] { Niebo->Tint.G += 0.01f; }},
        {"pad colour range", G::Sky, [] { Niebo->PadColorRange[1] += 0.01; }},
        {"pad colour base", G::Sky, [] { Niebo->PadColorBase[2] += 0.01; }},
        {"sky key zenith", G::Sky, [] { Niebo->SkyKeys[3].Zenith.A -= 0.25f; }},
        {"sky key horizon", G::Sky, [] { Niebo->SkyKeys[14].Horizon.G += 0.25f; }},
        {"sky key", G::Sky, [] { Niebo->SkyKeys[9].Greyness += 1; }},
        {"season", G::Sky, [] { Niebo->Season = static_cast<uint8_t>((Niebo->Season + 1) % 4); }},
        {"background", G::Sky, [] { Niebo->Background += 1; }},
        {"weather", G::Sky, [] { Niebo->Weather = static_cast<uint8_t>((Niebo->Weather + 1) % 3); }},
        {"overcast", G::Sky, [] { Niebo->Overcast = !Niebo->Overcast; }},
        {"sky time", G::Sky, [] { Niebo->Time += 1; }},
        {"phase length", G::Sky, [] { Niebo->PhaseLength += 1; }},
        {"day start", G::Sky, [] { Niebo->DayStart += 1; }},
        {"day end", G::Sky, [] { Niebo->DayEnd += 1; }},
        {"ambience sound", G::Sky, [] { Niebo->Ambience[0].Sound += 1; }},
        {"ambience first phase", G::Sky, [] { Niebo->Ambience[0].FirstPhase += 1; }},
        {"ambience last phase", G::Sky, [] { Niebo->Ambience[0].LastPhase += 1; }},
        {"ambience entry gone", G::Sky, [] { Niebo->Ambience.pop_back(); }},
        {"ambience pause", G::Sky, [] { Niebo->AmbienceCooldown += 1; }},

        {"running", G::Game, [] { Gra->Running = !Gra->Running; }},
        {"frog count", G::Game, [] { Gra->FrogCount += 1; }},
        {"level score", G::Game, [=] { slot()->LevelScore += 1; }},
        {"score", G::Game, [=] { slot()->TotalScore += 1; }},
        {"slot colour", G::Game, [=] { slot()->Color.B += 0.125f; }},
        {"slot human", G::Game, [=] { slot()->Human = !slot()->Human; }},
        {"slot player", G::Game, [=] { slot()->PlayerNumber += 1; }},
        {"slot skill", G::Game, [=] { slot()->AILevel += 1; }},
        {"slot colour index", G::Game, [=] { slot()->ColorIndex += 1; }},
        {"slot control", G::Game, [=] { slot()->Control += 1; }},
        {"slot gone", G::Game, [] { Gra->Slots.pop_back(); }},
        {"level", G::Game, [] { Gra->Level += 1; }},
        {"most flies", G::Game, [] { Gra->MaxFlies += 1; }},
        {"flies left", G::Game, [] { Gra->FliesLeft -= 1; }},
        {"goal", G::Game, [] { Gra->Goal ^= 1; }},
        {"frogs collide", G::Game, [] { Gra->FrogsCollision = !Gra->FrogsCollision; }},
        {"fly speed", G::Game, [] { Gra->FlySpeed += 0.125; }},
        {"message", G::Game, [] { Gra->Messages[0].Text += "!"; }},
        {"message colour", G::Game, [] { Gra->Messages[0].Color.R -= 0.25f; }},
        {"message gone", G::Game, [] { Gra->Messages.pop_back(); }},
        {"message timer", G::Game, [] { Gra->MessageTimer -= 1; }},
        {"level finished", G::Game, [] { Gra->LevelFinished = !Gra->LevelFinished; }},
        {"next level delay", G::Game, [] { Gra->NextLevelDelay += 1; }},

        {"generator", G::Generator, [] { RandomFloat(); }},
    };
}

// A field hashed into the wrong group, or into two, fails here even though the combined hash would
// change as it should.
TEST_F(StateHashTest, EachFieldChangesItsOwnGroupOnly)
{
    // The temporary table lives as long as the loop, so the reference to its rows stays valid.
    for (const TFieldChange& c : EveryField()) {
        SCOPED_TRACE(c.What);
        // The change of the row before is still in the globals; without a new scene it would pile
        // up, and popped lists would run short.
        BuildScene();
        const TStateHash before = HashWorldState();
        EXPECT_EQ(HashWorldState(), before); // hashing changes nothing
        c.Change();
        const TStateHash after = HashWorldState();
        // All groups are compared, not just the expected one. For "pad x" the hash of Pads must
        // differ and those of Frogs, Flies and the rest must be equal.
        for (int g = 0; g < StateGroupCount; ++g) {
            if (g == static_cast<int>(c.Group))
                EXPECT_NE(after.Groups[g], before.Groups[g]) << StateGroupName(static_cast<TStateGroup>(g));
            else
                EXPECT_EQ(after.Groups[g], before.Groups[g]) << StateGroupName(static_cast<TStateGroup>(g));
        }
        // Gives the index of the first group that differs. As one group alone may differ here,
        // that has to be the row's own.
        EXPECT_EQ(after.FirstDifference(before), static_cast<int>(c.Group));
        // The single number made from all the groups must move as well, so that comparing it alone
        // is enough to notice this change.
        EXPECT_NE(after.Combined(), before.Combined());
    }
}

// The same fields, changed after a save, are put back by loading it.
TEST_F(StateHashTest, ASnapshotPutsEachFieldBack)
{
    // One snapshot serves all rows, so each save must fully replace what the last one left in it.
    TWorldSnapshot snapshot;
    for (const TFieldChange& c : EveryField()) {
        SCOPED_TRACE(c.What);
        BuildScene();
        const TStateHash saved = HashWorldState();
        // Saved after the hash is taken and before the change, so the hash and the snapshot
        // describe the same state.
        SaveWorld(snapshot);
        c.Change();
        // Without this a change that did nothing would pass the check after loading. Being an
        // ASSERT, it ends the whole test at the first such row.
        ASSERT_NE(HashWorldState(), saved);
        // Loading has to restore lengths and links as well as numbers: "particle gone" and
        // "message gone" shorten a list, and "frog target" moves a pointer.
        LoadWorld(snapshot);
        EXPECT_EQ(HashWorldState(), saved);
    }
    // The one field the hash leaves out (fixed when the game starts) is put back all the same.
    BuildScene();
    // Compared directly, since the hash would be the same whether or not the load restored it.
    // Flipping the saved value makes sure there is something to restore.
    const bool setting = Gra->CollisionSetting;
    SaveWorld(snapshot);
    Gra->CollisionSetting = !setting;
    LoadWorld(snapshot);
    EXPECT_EQ(Gra->CollisionSetting, setting);
}

// The second run begins in the world that the first left after 300 ticks, so this also shows that
// BuildScene carries nothing over that the hash can see.
TEST_F(StateHashTest, TheSameSeedAndTicksGiveTheSameHash)
{
    // The input depends on the tick number alone. Bit 1 is set in the first 10 ticks of every 50
    // and bit 8 in the first 20 of every 90: tick 55 gives 1, tick 95 gives 8, and tick 100 gives
    // both, 9.
    auto run = [this] {
        BuildScene();
        // Player 1 jumps and turns now and then.
        for (int t = 0; t < 300; ++t)
            StepWorld(static_cast<uint16_t>((t % 50 < 10 ? 1u : 0u) | (t % 90 < 20 ? 8u : 0u)));
        // Returned by value, so the first result stays as it was while the second run changes the
        // world.
        return HashWorldState();
    };
    const TStateHash first = run();
    EXPECT_EQ(run(), first);
    // Equal hashes have no differing group, which is told by -1 because 0 is the index of a group.
    EXPECT_EQ(first.FirstDifference(first), -1);
    EXPECT_STREQ(StateGroupName(TStateGroup::Generator), "generator");
}

} // namespace
