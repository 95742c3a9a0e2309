// Frames between ticks: the state kept before a tick blended with the pond as it stands. The
// blend gives each state bit for bit at its ends, finds every object again across the tick,
// turns angles the short way, shortens the tongue smoothly, changes nothing in the world, and
// after a rollback blends the corrected states: the frames of a game with late keys are those
// of the same game played straight.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <vector>

#include "flow/flow_fixture.h"
#include "flow/picture.h"
#include "flow/rollback.h"
#include "flow/snapshot.h"
#include "flow/state_hash.h"
#include "flow/tick.h"
#include "platform/timer.h"

namespace {

// Everything a frog's, fly's, pad's, particle's and ripple's drawing reads.
std::vector<double> Drawn(const TZaba& f)
{
    std::vector<double> v = {f.X, f.Y, f.Size, static_cast<double>(f.Facing), static_cast<double>(f.State),
                             static_cast<double>(f.TongueOut), static_cast<double>(f.TongueLength),
                             static_cast<double>(f.BlinkTicks), f.Color.R, f.Color.G, f.Color.B};
    for (const TTongueSegment& s : f.Tongue)
        v.insert(v.end(), {s.X, s.Y, s.Width});
    for (const TBone* legs : {f.HindLeg, f.FrontLeg})
        for (int i = 0; i < (legs == f.HindLeg ? 3 : 2); ++i)
            v.insert(v.end(), {legs[i].DrawX1, legs[i].DrawY1, legs[i].DrawX2, legs[i].DrawY2, legs[i].HalfWidth,
                               static_cast<double>(legs[i].Frame)});
    return v;
}
std::vector<double> Drawn(const TMucha& f)
{
    return {f.X, f.Y, f.Heading, f.WingPhase, f.Size, f.Color[0], f.Color[1], f.Color[2]};
}
std::vector<double> Drawn(const TLisc& p)
{
    return {p.X, p.Y, p.Radius, p.Color[0], p.Color[1], p.Color[2], static_cast<double>(p.Mirrored)};
}
std::vector<double> Drawn(const TParticle& p)
{
    return {p.X, p.Y, p.VX, p.VY, p.Size, p.Angle, static_cast<double>(p.Cell), static_cast<double>(p.Kind),
            p.Color[3]};
}
std::vector<double> Drawn(const TRipple& r) { return {r.X, r.Y, r.Radius, r.Alpha}; }

template <class T>
std::vector<std::vector<double>> DrawnList(const std::vector<T>& values)
{
    std::vector<std::vector<double>> out;
    for (const T& v : values)
        out.push_back(Drawn(v));
    return out;
}
template <class T>
std::vector<std::vector<double>> DrawnList(const std::vector<std::unique_ptr<T>>& live)
{
    std::vector<std::vector<double>> out;
    for (const auto& p : live)
        out.push_back(Drawn(*p));
    return out;
}

// The whole pond as a picture draws it, to compare two of them exactly.
struct TDrawnPond {
    std::vector<std::vector<double>> Frogs, Flies, Pads, Particles, Ripples;
    std::vector<uint8_t> InWater;
    std::vector<float> Sky;
    bool operator==(const TDrawnPond&) const = default;
};

std::vector<float> SkyColours(const TSkyView& s)
{
    return {s.Zenith.R, s.Zenith.G, s.Zenith.B, s.Horizon.R, s.Horizon.G, s.Horizon.B, s.Tint.R, s.Tint.G, s.Tint.B,
            static_cast<float>(s.Background)};
}

TDrawnPond Of(const TPondPicture& p)
{
    return {DrawnList(p.Frogs), DrawnList(p.Flies), DrawnList(p.Pads), DrawnList(p.Particles), DrawnList(p.Ripples),
            p.FrogInWater, SkyColours(p.Sky)};
}

TDrawnPond LivePond()
{
    TDrawnPond d{DrawnList(Zaby), DrawnList(Muchy), DrawnList(Liscie), DrawnList(Particles), DrawnList(Ripples), {},
                 SkyColours(SkyViewOf(Niebo))};
    for (const auto& f : Zaby)
        d.InWater.push_back(InWaterPass(*f) ? 1 : 0);
    return d;
}

double Mid(double a, double b, double t) { return (1 - t) * a + t * b; }

class PictureTest : public FlowTest {
protected:
    void TearDown() override
    {
        ForgetPicture();
        FlowTest::TearDown();
    }

    // A busy pond: six hard computer frogs at a rainy level, a while after it began.
    void BusyPond()
    {
        Config->SetInteger("Game", "NumberOfFrogs", 6);
        for (int n = 1; n <= 6; ++n)
            Config->SetInteger("Game", "Frog" + std::to_string(n) + "_control", 4);
        StartGame(6, 2);
        Niebo->Weather = 1;
        for (int i = 0; i < 400; ++i)
            StepWorld(0);
        ASSERT_GT(Particles.size(), 10u);
        ASSERT_GT(Ripples.size(), 3u);
    }

    // A process tick of the loop: the world's state is kept before `change` moves it.
    template <class F>
    void LoopTick(F change)
    {
        PictureTickBegins();
        change();
        PictureTickEnds();
    }
    // The kept state without a world tick: the test moves the pond by hand after it.
    void Keep()
    {
        PictureTickBegins();
        KeepPictureBeforeTick();
    }
    void Moved() { PictureTickEnds(); }
};

TEST_F(PictureTest, AtZeroTheKeptStateAtOneThePondAsItStandsBitForBit)
{
    ASSERT_NO_FATAL_FAILURE(BusyPond());
    for (int tick = 0; tick < 120; ++tick) {
        const TDrawnPond before = LivePond();
        LoopTick([] { StepWorld(0); });
        const TPondPicture* kept = ChoosePicture(0);
        ASSERT_NE(kept, nullptr);
        ASSERT_TRUE(Of(*kept) == before) << "tick " << tick;
        const TPondPicture* now = ChoosePicture(1);
        ASSERT_NE(now, nullptr);
        ASSERT_TRUE(Of(*now) == LivePond()) << "tick " << tick;
        // And between them, every surviving frog lies on the line from where it was.
        const TPondPicture* half = ChoosePicture(0.5);
        ASSERT_EQ(half->Frogs.size(), Zaby.size());
        for (size_t i = 0; i < Zaby.size(); ++i)
            EXPECT_DOUBLE_EQ(half->Frogs[i].X, Mid(before.Frogs[i][0], Zaby[i]->X, 0.5));
    }
}

TEST_F(PictureTest, KeepingAndBlendingChangeNothingInTheWorld)
{
    ASSERT_NO_FATAL_FAILURE(BusyPond());
    const TStateHash hash = HashWorldState();
    const TRandomEngine generator = RandomEngine();
    Keep();
    for (double t : {0.0, 0.3, 0.999, 1.0})
        ASSERT_NE(ChoosePicture(t), nullptr);
    Moved();
    for (double t : {0.0, 0.5})
        ASSERT_NE(ChoosePicture(t), nullptr);
    EXPECT_EQ(HashWorldState(), hash);
    EXPECT_TRUE(RandomEngine() == generator);
}

// Objects are found again across the tick by identity, not by place in their list: one
// vanished from the middle, one came at the end.
TEST_F(PictureTest, SurvivorsBlendNewcomersStandWhereTheyAreTheGoneVanish)
{
    StartGame(1, 1);
    ClearWorld();
    for (int i = 0; i < 3; ++i)
        Particles.push_back(std::make_unique<TParticle>(ParticleSnow, 100.0 * i, 300, 1, -2, 3));
    Muchy.push_back(std::make_unique<TMucha>(1, 50, 200, 0, 0, 4));
    Muchy.push_back(std::make_unique<TMucha>(1, 400, 250, 0, 0, 4));
    Keep();
    const TParticle keptA = *Particles[0], keptC = *Particles[2];
    const TMucha keptFly = *Muchy[1];
    Particles.erase(Particles.begin() + 1);
    for (auto& p : Particles) {
        p->X += 10;
        p->Y -= 4;
        p->Angle += 5;
    }
    Particles.push_back(std::make_unique<TParticle>(ParticleDrop, 700, 80, 2, 3, 2));
    Muchy.erase(Muchy.begin()); // eaten
    Muchy[0]->X += 3;
    Moved();

    const TPondPicture* p = ChoosePicture(0.25);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->Particles.size(), 3u);
    EXPECT_DOUBLE_EQ(p->Particles[0].X, Mid(keptA.X, keptA.X + 10, 0.25));
    EXPECT_DOUBLE_EQ(p->Particles[1].X, Mid(keptC.X, keptC.X + 10, 0.25));
    EXPECT_DOUBLE_EQ(p->Particles[1].Y, Mid(keptC.Y, keptC.Y - 4, 0.25));
    EXPECT_DOUBLE_EQ(p->Particles[1].Angle, keptC.Angle + 0.25 * 5);
    EXPECT_EQ(Drawn(p->Particles[2]), Drawn(*Particles[2])); // the splash is drawn where it is
    ASSERT_EQ(p->Flies.size(), 1u);
    EXPECT_DOUBLE_EQ(p->Flies[0].X, Mid(keptFly.X, keptFly.X + 3, 0.25));
}

TEST_F(PictureTest, AnglesTurnTheShortWayRound)
{
    struct TCase {
        double Was, Now, Half;
    };
    const TCase cases[] = {{350, 10, 360}, {10, 350, 0}, {90, 100, 95}, {170, 190, 180}, {0, 180, 90}, {359, 0, 359.5}};
    StartGame(1, 1);
    ClearWorld();
    Muchy.push_back(std::make_unique<TMucha>(1, 50, 200, 0, 0, 4));
    for (const TCase& c : cases) {
        Muchy[0]->Heading = c.Was;
        Keep();
        Muchy[0]->Heading = c.Now;
        Moved();
        const double half = ChoosePicture(0.5)->Flies[0].Heading;
        EXPECT_NEAR(std::fmod(half - c.Half + 720, 360), 0, 1e-9) << c.Was << " to " << c.Now << ": " << half;
        EXPECT_EQ(ChoosePicture(1)->Flies[0].Heading, c.Now);
        EXPECT_EQ(ChoosePicture(0)->Flies[0].Heading, c.Was);
    }
}

// A tongue pulled in by a link on the tick: the link runs into the mouth over the frames
// between, instead of vanishing at once; a new shot is not blended with the last one.
TEST_F(PictureTest, TheTongueShortensSmoothlyAndANewShotStartsAtTheMouth)
{
    StartGame(1, 1);
    ClearWorld();
    Zaby.push_back(std::make_unique<TZaba>(300, 200, 15));
    TZaba& f = *Zaby[0];
    f.TongueOut = true;
    f.TongueTicks = 25;
    f.TongueLength = 5;
    for (int i = 0; i < TonguePoints; ++i) {
        f.Tongue[i].X = 300 + 10.0 * (4 - i);
        f.Tongue[i].Y = 210;
        f.Tongue[i].Width = 1;
    }
    Keep();
    const TZaba was = f;
    f.TongueTicks = 26;
    f.TongueLength = 4;
    for (int i = 0; i < 4; ++i)
        f.Tongue[i].X -= 10; // the chain moved a link towards the mouth; point 3 is the root
    Moved();
    const TZaba& half = ChoosePicture(0.5)->Frogs[0];
    EXPECT_EQ(half.TongueLength, 5);
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(half.Tongue[i].X, Mid(was.Tongue[i].X, f.Tongue[i].X, 0.5)) << i;
    EXPECT_DOUBLE_EQ(half.Tongue[4].X, Mid(was.Tongue[4].X, f.Tongue[3].X, 0.5));
    EXPECT_EQ(ChoosePicture(1)->Frogs[0].TongueLength, 4);

    // A new shot: drawn as it is.
    Keep();
    f.TongueTicks = 0;
    f.TongueLength = TonguePoints;
    for (TTongueSegment& s : f.Tongue)
        s.X = f.MouthX();
    Moved();
    EXPECT_EQ(Drawn(ChoosePicture(0.5)->Frogs[0]), [&] {
        TZaba b = f;
        b.X = Mid(f.X, f.X, 0.5);
        return Drawn(b);
    }());
}

TEST_F(PictureTest, AFrogThatTurnedDrawsItsLegsOnTheNewSideAtOnce)
{
    StartGame(1, 1);
    ClearWorld();
    Zaby.push_back(std::make_unique<TZaba>(300, 200, 15));
    TZaba& f = *Zaby[0];
    f.Facing = 1;
    f.UpdateLegs();
    Keep();
    const TZaba was = f;
    f.Facing = -1;
    f.X += 2;
    f.UpdateLegs();
    Moved();
    const TZaba& half = ChoosePicture(0.5)->Frogs[0];
    EXPECT_DOUBLE_EQ(half.X, Mid(was.X, f.X, 0.5));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(half.HindLeg[i].DrawX2, f.HindLeg[i].DrawX2) << i;
}

// Frames draw the pond as it stands when there is nothing to blend from: after a process tick
// without a world tick (a paused game), or once a new level was built on the tick, except at a
// fraction of 0, which is the last picture of the old level.
TEST_F(PictureTest, NothingIsBlendedAcrossAPauseOrANewLevel)
{
    ASSERT_NO_FATAL_FAILURE(BusyPond());
    LoopTick([] { StepWorld(0); });
    ASSERT_NE(ChoosePicture(0.5), nullptr);
    LoopTick([] {});
    for (double t : {0.0, 0.5})
        EXPECT_EQ(ChoosePicture(t), nullptr) << t;

    Gra->FinishLevel();
    Gra->NextLevelDelay = 2;
    LoopTick([] { StepWorld(0); });
    ASSERT_NE(ChoosePicture(0.5), nullptr) << "the result table's tick blends";
    LoopTick([] { StepWorld(0); }); // the next level is built
    ASSERT_EQ(Gra->Level, 3);
    EXPECT_EQ(ChoosePicture(0.5), nullptr);
    ASSERT_NE(ChoosePicture(0), nullptr);
    EXPECT_TRUE(Gra->LevelFinished == false && ChoosePicture(0)->Hud.Messages[0].Text == "LEVEL 2 FINISHED");
}

// A rollback session at 144 frames a second, player 2's keys coming up to 3 ticks late. A frame
// drawn in a pass that corrected a prediction blends the corrected states: once every key up to
// its tick has come, it is exactly the frame the same game played with every key on time draws
// at that moment; and from the frame before, player 2's frog moves by the correction of its
// place plus its own motion over the two ticks, never further back.
class PictureRollbackTest : public PictureTest {
protected:
    static uint8_t Keys(int player, int64_t t)
    {
        const int64_t p = player == 0 ? t % 170 : (t * 7 + 13) % 151;
        uint8_t k = 0;
        if (p < 12)
            k |= 1u << 3; // right
        if (p >= 40 && p < 52 + player * 9)
            k |= 1u << 2; // left
        if ((p >= 70 && p < 88) || p == 120)
            k |= 1u << 0; // jump
        if (p >= 100 && p < 102)
            k |= 1u << 4; // tongue
        return k;
    }

    void NewPond()
    {
        Config->SetInteger("Game", "NumberOfFrogs", 4);
        Config->SetInteger("Game", "Frog1_control", 0);
        Config->SetInteger("Game", "Frog2_control", 1);
        Config->SetInteger("Game", "Frog3_control", 4);
        Config->SetInteger("Game", "Frog4_control", 4);
        delete Niebo;
        Niebo = new TNiebo();
        SeedRandom(99);
        StartGame(4, 1);
    }

    struct TFrame {
        int64_t Tick;
        double Fraction;
        TDrawnPond Pond;
        // Player 2's frog: as drawn, kept before the last tick, and as it stands.
        double X, Y, KeptX, KeptY, LiveX, LiveY;
    };

    // Passes at 144 Hz for `ticks` ticks; `tick(n)` plays tick n of a process tick and says
    // whether it corrected a prediction with every key known (1) or not (2); each frame is kept
    // with what its pass said in `rolledBack`.
    template <class Tick>
    std::vector<TFrame> Frames(int64_t ticks, Tick tick, std::vector<int>* rolledBack = nullptr)
    {
        TTickLedger ledger;
        std::vector<TFrame> frames;
        int64_t played = 0;
        while (played < ticks) {
            ledger.AddPass(1.0 / 144, 60);
            int corrected = 0;
            for (int i = ledger.TakeWhole(); i > 0; --i, ++played) {
                PictureTickBegins();
                corrected = tick(played);
                PictureTickEnds();
            }
            const TPondPicture* p = ChoosePicture(ledger.Owed());
            const TPondPicture* kept = ChoosePicture(0);
            frames.push_back({played, ledger.Owed(), p ? Of(*p) : LivePond(), 0, 0, kept ? kept->Frogs[1].X : 0,
                              kept ? kept->Frogs[1].Y : 0, Zaby[1]->X, Zaby[1]->Y});
            p = ChoosePicture(ledger.Owed());
            frames.back().X = p ? p->Frogs[1].X : Zaby[1]->X;
            frames.back().Y = p ? p->Frogs[1].Y : Zaby[1]->Y;
            if (rolledBack)
                rolledBack->push_back(corrected);
        }
        return frames;
    }
};

TEST_F(PictureRollbackTest, FramesAfterACorrectionAreThoseOfTheGamePlayedStraight)
{
    constexpr int64_t Ticks = 1500;
    NewPond();
    const std::vector<TFrame> straight = Frames(Ticks, [](int64_t t) {
        StepWorld(static_cast<uint16_t>(Keys(0, t) | Keys(1, t) << 5));
        return 0;
    });

    NewPond();
    TWorldRollbackGame game;
    TRollbackSession session(game, 0);
    std::mt19937 delays(5);
    std::multimap<int64_t, int64_t> arrivals; // tick played -> tick of player 2's keys
    for (int64_t t = 0; t < Ticks; ++t)
        arrivals.emplace(t + static_cast<int64_t>(delays() % 4), t);
    std::vector<int> rolledBack;
    const std::vector<TFrame> late = Frames(
        Ticks,
        [&](int64_t t) {
            const auto [from, to] = arrivals.equal_range(t);
            for (auto it = from; it != to; ++it)
                session.AddRemoteKeys(it->second, Keys(1, it->second));
            const int64_t before = session.Rollbacks();
            session.AddLocalKeys(Keys(0, t));
            EXPECT_TRUE(session.Advance());
            if (session.Rollbacks() == before)
                return 0;
            return session.ConfirmedTicks() == session.CurrentTick() ? 1 : 2;
        },
        &rolledBack);

    ASSERT_EQ(late.size(), straight.size());
    int known = 0, moved = 0;
    for (size_t k = 1; k < late.size(); ++k) {
        if (rolledBack[k] == 0)
            continue;
        ASSERT_EQ(late[k].Tick, straight[k].Tick);
        if (rolledBack[k] == 1) {
            ++known;
            ASSERT_TRUE(late[k].Pond == straight[k].Pond) << "frame " << k << " at tick " << late[k].Tick;
        }
        // From the frame before: the correction (the tick before this pass's, as the rollback
        // left it, less as it was drawn from) plus the frog's motion over the two ticks.
        const TFrame& a = late[k - 1];
        const TFrame& b = late[k];
        const double cx = b.KeptX - a.LiveX, cy = b.KeptY - a.LiveY;
        const double motion = std::hypot(a.LiveX - a.KeptX, a.LiveY - a.KeptY) + std::hypot(b.LiveX - b.KeptX, b.LiveY - b.KeptY);
        EXPECT_LE(std::hypot(b.X - a.X - cx, b.Y - a.Y - cy), motion + 1e-9) << "frame " << k;
        moved += std::hypot(cx, cy) > 0;
    }
    EXPECT_GT(session.Rollbacks(), 20);
    EXPECT_GT(known, 20);
    EXPECT_GT(moved, 5) << "the corrections never moved player 2's frog";
}

} // namespace
