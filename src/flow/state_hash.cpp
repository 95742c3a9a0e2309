/*
 * Reduces the pond to eight 32-bit numbers, one per group of state, so that two runs can be
 * compared and the group where they part can be named. HashWorldState calls one function per
 * group; each reads the global objects without changing them, feeds a fresh THasher in a fixed
 * order and returns its Value. The mix depends on order as well as content, so moving, adding or
 * dropping a field changes the hashes, and recordings hold hashes made with this order.
 */
#include "flow/state_hash.h"

#include "flow/game.h"
#include "flow/particles.h"
#include "flow/ripples.h"
#include "flow/sky.h"
#include "world/flies.h"
#include "world/frogs.h"
#include "world/pads.h"
#include "world/random_engine.h"

namespace {

// A field added to one of these must be added to its hash below (and to the snapshot): the
// sizes stand guard on the 64-bit targets the game is built for.
static_assert(sizeof(void*) != 8 || sizeof(TZaba) == 1000, "hash the frog's new field");
static_assert(sizeof(void*) != 8 || sizeof(TMucha) == 120, "hash the fly's new field");
static_assert(sizeof(void*) != 8 || sizeof(TLisc) == 72, "hash the pad's new field");
static_assert(sizeof(void*) != 8 || sizeof(TParticle) == 112, "hash the particle's new field");
static_assert(sizeof(void*) != 8 || sizeof(TRipple) == 40, "hash the ripple's new field");
static_assert(sizeof(void*) != 8 || sizeof(TNiebo) == 760, "hash the sky's new field");
static_assert(sizeof(void*) != 8 || sizeof(TGra) == 96, "hash the game's new field");

// Each channel goes in as its own single-precision bit pattern, without widening or rounding, so 0
// and -0 count as different.
void Add(THasher& h, const TColor4& c)
{
    h.Add(c.R);
    h.Add(c.G);
    h.Add(c.B);
    h.Add(c.A);
}

void AddBone(THasher& h, const TBone& b)
{
    for (double v : {b.Angle, b.Length, b.RestAngle, b.StretchAngle, b.HalfWidth, b.StartX, b.StartY, b.EndX, b.EndY,
                     b.DrawX1, b.DrawY1, b.DrawX2, b.DrawY2})
        h.Add(v);
    h.Add(b.Frame);
}

uint32_t HashFrogs()
{
    THasher h;
    // The count goes first, so a list that grew or shrank differs from the first word on. The cast
    // picks an overload: on 64-bit targets a plain size_t would be ambiguous among those of
    // THasher::Add.
    h.Add(static_cast<int64_t>(Zaby.size()));
    for (const auto& p : Zaby) {
        const TZaba& f = *p;
        h.Add(f.Number);
        for (double v : {f.X, f.Y, f.VX, f.VY, f.Size})
            h.Add(v);
        Add(h, f.Color);
        // The fly's place in the list stands in for the reference: an address would change from
        // run to run and make equal ponds hash apart.
        h.Add(FlyPlace(f.Target));
        h.Add(f.Facing);
        h.Add(static_cast<uint8_t>(f.State));
        h.Add(f.TongueOut);
        h.Add(f.TongueTicks);
        h.Add(f.TongueLength);
        for (const TTongueSegment& s : f.Tongue) {
            for (double v : {s.X, s.Y, s.VX, s.VY, s.Width})
                h.Add(v);
            h.Add(FlyPlace(s.Fly));
        }
        for (const TBone& b : f.HindLeg)
            AddBone(h, b);
        for (const TBone& b : f.FrontLeg)
            AddBone(h, b);
        h.Add(f.JumpHeld);
        h.Add(f.TurnCooldown);
        h.Add(f.IdleTicks);
        h.Add(f.BlinkTicks);
    }
    return h.Value();
}

// Flies are hashed in list order, which the frogs' fly places refer to, so the same flies in
// another order give another hash.
uint32_t HashFlies()
{
    THasher h;
    h.Add(static_cast<int64_t>(Muchy.size()));
    for (const auto& p : Muchy) {
        const TMucha& m = *p;
        for (double v : {m.X, m.Y, m.VX, m.VY, m.TargetX, m.TargetY, m.MaxSpeed, m.Heading, m.WingPhase, m.Size,
                         m.Color[0], m.Color[1], m.Color[2]})
            h.Add(v);
        h.Add(m.Points);
        h.Add(m.Eaten);
    }
    return h.Value();
}

uint32_t HashPads()
{
    THasher h;
    h.Add(static_cast<int64_t>(Liscie.size()));
    for (const auto& p : Liscie) {
        const TLisc& l = *p;
        for (double v : {l.X, l.Y, l.VX, l.VY, l.Radius, l.Color[0], l.Color[1], l.Color[2]})
            h.Add(v);
        h.Add(l.TextureSlot);
        h.Add(l.Mirrored);
    }
    return h.Value();
}

// Particles marked Dead but still in the list are hashed too, so removing them at a different
// moment shows up as a difference.
uint32_t HashParticles()
{
    THasher h;
    h.Add(static_cast<int64_t>(Particles.size()));
    for (const auto& p : Particles) {
        const TParticle& q = *p;
        for (double v : {q.X, q.Y, q.VX, q.VY, q.Size, q.Weight, q.Angle, q.Spin, q.Color[0], q.Color[1], q.Color[2],
                         q.Color[3]})
            h.Add(v);
        h.Add(q.Cell);
        h.Add(q.Kind);
        h.Add(q.Dead);
    }
    return h.Value();
}

uint32_t HashRipples()
{
    THasher h;
    h.Add(static_cast<int64_t>(Ripples.size()));
    for (const auto& p : Ripples) {
        for (double v : {p->X, p->Y, p->Radius, p->Alpha})
            h.Add(v);
        h.Add(p->Dead);
    }
    return h.Value();
}

uint32_t HashSky()
{
    THasher h;
    // Without a sky the untouched seed's value comes back; an existing sky starts with the word 1,
    // so the two cases part at once.
    if (!Niebo)
        return h.Value();
    const TNiebo& n = *Niebo;
    h.Add(true);
    Add(h, n.Zenith);
    Add(h, n.Horizon);
    Add(h, n.Tint);
    for (int i = 0; i < 3; ++i) {
        h.Add(n.PadColorRange[i]);
        h.Add(n.PadColorBase[i]);
    }
    for (const TSkyKey& k : n.SkyKeys) {
        Add(h, k.Zenith);
        Add(h, k.Horizon);
        h.Add(k.Greyness);
    }
    h.Add(n.Season);
    h.Add(n.Background);
    h.Add(n.Weather);
    h.Add(n.Overcast);
    h.Add(n.Time);
    h.Add(n.PhaseLength);
    h.Add(n.DayStart);
    h.Add(n.DayEnd);
    // Without this count, the words of the entries could run together with those of the fields
    // after the list.
    h.Add(static_cast<int64_t>(n.Ambience.size()));
    for (const TAmbientSound& a : n.Ambience) {
        h.Add(a.Sound);
        h.Add(a.FirstPhase);
        h.Add(a.LastPhase);
    }
    h.Add(n.AmbienceCooldown);
    return h.Value();
}

uint32_t HashGame()
{
    THasher h;
    if (!Gra)
        return h.Value();
    const TGra& g = *Gra;
    h.Add(true);
    h.Add(g.Running);
    h.Add(g.FrogCount);
    h.Add(static_cast<int64_t>(g.Slots.size()));
    for (const TFrogSlot& s : g.Slots) {
        h.Add(s.LevelScore);
        h.Add(s.TotalScore);
        Add(h, s.Color);
        h.Add(s.Human);
        h.Add(s.PlayerNumber);
        h.Add(s.AILevel);
        h.Add(s.ColorIndex);
        h.Add(s.Control);
    }
    h.Add(g.Level);
    h.Add(g.MaxFlies);
    h.Add(g.FliesLeft);
    h.Add(g.Goal);
    h.Add(g.FrogsCollision);
    // CollisionSetting is left out: fixed when the game starts, as the recording's header
    // keeps it, and leaving it out keeps the hashes of recordings already made.
    h.Add(g.FlySpeed);
    h.Add(static_cast<int64_t>(g.Messages.size()));
    for (const TTxtLinia& line : g.Messages) {
        h.Add(line.Text);
        Add(h, line.Color);
    }
    h.Add(g.MessageTimer);
    h.Add(g.LevelFinished);
    h.Add(g.NextLevelDelay);
    return h.Value();
}

uint32_t HashGenerator()
{
    // Its words, how many were drawn, and a closing zero: the hash that libstdc++'s
    // std::mt19937_64 read as plain bytes gave, which the recordings hold.
    const TRandomEngine& engine = RandomEngine();
    THasher h;
    // Word is called directly because THasher::Add has no overload for uint64_t.
    for (uint64_t w : engine.Words())
        h.Word(w);
    h.Word(engine.Drawn());
    // Matches how Bytes ends: after input whose length is a multiple of 8, its tail word is 0.
    h.Word(0);
    return h.Value();
}

} // namespace

// The names stand in the order of TStateGroup. A value outside the range gives "?", for example
// the -1 that FirstDifference returns for equal hashes, cast to a group.
const char* StateGroupName(TStateGroup group)
{
    static const char* const names[StateGroupCount] = {"frogs",     "flies", "pads", "particles",
                                                       "ripples",   "sky",   "game", "generator"};
    const int i = static_cast<int>(group);
    return i >= 0 && i < StateGroupCount ? names[i] : "?";
}

uint32_t TStateHash::Combined() const
{
    THasher h;
    for (uint32_t g : Groups)
        h.Add(g);
    return h.Value();
}

// Only the lowest differing index is returned: when the flies (1) and the sky (5) both differ, the
// result is 1.
int TStateHash::FirstDifference(const TStateHash& other) const
{
    for (int i = 0; i < StateGroupCount; ++i)
        if (Groups[i] != other.Groups[i])
            return i;
    return -1;
}

// The length goes in before the bytes, so "ab" then "c" gives other words than "a" then "bc".
void THasher::Add(const std::string& s)
{
    Word(s.size());
    Bytes(s.data(), s.size());
}

void THasher::Bytes(const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    while (size >= 8) {
        uint64_t w;
        // Copying through memcpy lets the data start at any address, whatever alignment uint64_t
        // needs.
        std::memcpy(&w, p, 8);
        Word(w);
        p += 8;
        size -= 8;
    }
    uint64_t tail = 0;
    for (size_t i = 0; i < size; ++i)
        tail |= static_cast<uint64_t>(p[i]) << (8 * i);
    // At most 7 bytes remain, filling bits 0 to 55, so the top byte is free for their number. "ab"
    // gives 0x0200000000006261. The word is added even when nothing remains, and is then 0.
    Word(tail ^ (static_cast<uint64_t>(size) << 56));
}

TStateHash HashWorldState()
{
    TStateHash s;
    // Same order as TStateGroup, because Group and StateGroupName index by it; swapping two calls
    // would blame the wrong group.
    s.Groups = {HashFrogs(), HashFlies(), HashPads(), HashParticles(), HashRipples(), HashSky(), HashGame(),
                HashGenerator()};
    return s;
}
