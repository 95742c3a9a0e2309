#include "flow/picture.h"

#include <algorithm>
#include <cmath>

#include "flow/game.h"
#include "flow/sky.h"
#include "graphics/screen.h"

namespace {

// The state before the last world tick, and the live object each value was taken from, in list
// order: how the objects of the state after it are found again.
struct TKept {
    TPondPicture Picture;
    std::vector<const void*> Frogs, Pads, Flies, Particles, Ripples;
    const TGra* Game = nullptr;
    int32_t Level = 0;
    bool LevelFinished = false;
    int32_t Tick = 0; // the process tick (TickCount) it was kept in
    bool Valid = false;
};

struct TPictures {
    TKept Kept;
    TPondPicture Blended;
    bool InTick = false;  // inside one of the loop's process ticks
    bool Stepped = false; // a world tick has played in it
};

// Never destroyed: a kept fly's destructor walks the frog list, which may be gone at exit.
TPictures& Pictures()
{
    static TPictures* pictures = new TPictures;
    return *pictures;
}

// Copies `n` values into `to` by assignment, reusing its storage. No default constructor runs:
// the frog's and the fly's draw random numbers, and a picture must leave the generator alone.
template <class T, class Get>
void CopyInto(std::vector<T>& to, size_t n, Get get)
{
    if (to.size() > n)
        to.erase(to.begin() + static_cast<std::ptrdiff_t>(n), to.end());
    for (size_t i = 0; i < n; ++i) {
        if (i < to.size())
            to[i] = get(i);
        else
            to.push_back(get(i));
    }
}

template <class T>
void KeepList(const std::vector<std::unique_ptr<T>>& live, std::vector<T>& values, std::vector<const void*>& from)
{
    CopyInto(values, live.size(), [&](size_t i) -> const T& { return *live[i]; });
    from.resize(live.size());
    for (size_t i = 0; i < live.size(); ++i)
        from[i] = live[i].get();
}

// Exactly a at t = 0 and exactly b at t = 1.
double Mix(double a, double b, double t) { return (1 - t) * a + t * b; }

float Mix(float a, float b, double t) { return static_cast<float>((1 - t) * a + t * b); }

// Degrees, the short way round.
double MixAngle(double a, double b, double t)
{
    if (t <= 0)
        return a;
    if (t >= 1)
        return b;
    double d = std::fmod(b - a, 360.0);
    if (d > 180)
        d -= 360;
    else if (d < -180)
        d += 360;
    return a + t * d;
}

TColor4 Mix(const TColor4& a, const TColor4& b, double t)
{
    return {Mix(a.R, b.R, t), Mix(a.G, b.G, t), Mix(a.B, b.B, t), Mix(a.A, b.A, t)};
}

void MixPoint(const TTongueSegment& a, const TTongueSegment& b, double t, TTongueSegment& out)
{
    out.X = Mix(a.X, b.X, t);
    out.Y = Mix(a.Y, b.Y, t);
    out.Width = Mix(a.Width, b.Width, t);
}

void MixTongue(const TZaba& was, const TZaba& now, double t, TZaba& out)
{
    // Only one shot seen a tick apart: a new shot starts from the mouth, as it is drawn.
    if (!was.TongueOut || !now.TongueOut || now.TongueTicks != was.TongueTicks + 1 || now.TongueLength < 1)
        return;
    const int shared = std::min(was.TongueLength, now.TongueLength);
    for (int i = 0; i < shared; ++i)
        MixPoint(was.Tongue[i], now.Tongue[i], t, out.Tongue[i]);
    // The points pulled in on this tick run into the new root at the mouth: the tongue shortens
    // smoothly instead of losing a link at once.
    if (t < 1 && was.TongueLength > now.TongueLength) {
        const TTongueSegment& root = now.Tongue[now.TongueLength - 1];
        for (int i = now.TongueLength; i < was.TongueLength; ++i)
            MixPoint(was.Tongue[i], root, t, out.Tongue[i]);
        out.TongueLength = was.TongueLength;
    }
}

void MixFrog(const TZaba& was, const TZaba& now, double t, TZaba& out)
{
    out.X = Mix(was.X, now.X, t);
    out.Y = Mix(was.Y, now.Y, t);
    // A frog that turned round draws its legs on the other side at once.
    if (was.Facing == now.Facing) {
        auto mixBones = [t](const TBone* a, const TBone* b, TBone* o, int n) {
            for (int i = 0; i < n; ++i) {
                o[i].DrawX1 = Mix(a[i].DrawX1, b[i].DrawX1, t);
                o[i].DrawY1 = Mix(a[i].DrawY1, b[i].DrawY1, t);
                o[i].DrawX2 = Mix(a[i].DrawX2, b[i].DrawX2, t);
                o[i].DrawY2 = Mix(a[i].DrawY2, b[i].DrawY2, t);
            }
        };
        mixBones(was.HindLeg, now.HindLeg, out.HindLeg, 3);
        mixBones(was.FrontLeg, now.FrontLeg, out.FrontLeg, 2);
    }
    MixTongue(was, now, t, out);
}

void MixFly(const TMucha& was, const TMucha& now, double t, TMucha& out)
{
    out.X = Mix(was.X, now.X, t);
    out.Y = Mix(was.Y, now.Y, t);
    out.Heading = MixAngle(was.Heading, now.Heading, t);
    out.WingPhase = Mix(was.WingPhase, now.WingPhase, t);
}

void MixPad(const TLisc& was, const TLisc& now, double t, TLisc& out)
{
    out.X = Mix(was.X, now.X, t);
    out.Y = Mix(was.Y, now.Y, t);
}

void MixParticle(const TParticle& was, const TParticle& now, double t, TParticle& out)
{
    out.X = Mix(was.X, now.X, t);
    out.Y = Mix(was.Y, now.Y, t);
    // A drop is drawn as a streak along its motion.
    out.VX = Mix(was.VX, now.VX, t);
    out.VY = Mix(was.VY, now.VY, t);
    out.Angle = MixAngle(was.Angle, now.Angle, t);
}

void MixRipple(const TRipple& was, const TRipple& now, double t, TRipple& out)
{
    out.X = Mix(was.X, now.X, t);
    out.Y = Mix(was.Y, now.Y, t);
    out.Radius = Mix(was.Radius, now.Radius, t);
    out.Alpha = Mix(was.Alpha, now.Alpha, t);
}

// The live list at `t`: each object as it stands, blended with its kept value when it had one.
// Survivors keep their order and new objects come last (the lists erase in place and append),
// so one walk through both finds every kept value; an object without one appeared on this
// tick, and a kept value without an object vanished on it.
template <class T, class MixT>
void BlendList(const std::vector<std::unique_ptr<T>>& live, const std::vector<T>& kept,
               const std::vector<const void*>& keptFrom, double t, std::vector<T>& out, MixT mix)
{
    CopyInto(out, live.size(), [&](size_t i) -> const T& { return *live[i]; });
    size_t j = 0;
    for (size_t i = 0; i < live.size(); ++i) {
        while (j < keptFrom.size() && keptFrom[j] != live[i].get())
            ++j;
        if (j == keptFrom.size())
            break; // this one and all after it are new
        mix(kept[j], *live[i], t, out[i]);
        ++j;
    }
}

} // namespace

void TPondPicture::DrawFrogs(int pass) const { ::DrawFrogs(pass, Frogs, FrogInWater); }
void TPondPicture::DrawPads() const { ::DrawPads(Pads); }
void TPondPicture::DrawFlies() const { ::DrawFlies(Flies); }
void TPondPicture::DrawParticles() const { ::DrawParticles(Particles); }
void TPondPicture::DrawRipples() const { ::DrawRipples(Ripples); }

TSkyView SkyViewOf(const TNiebo* sky)
{
    TSkyView v;
    if (sky) {
        v.Zenith = sky->Zenith;
        v.Horizon = sky->Horizon;
        v.Tint = sky->Tint;
        v.Background = sky->Background;
    }
    return v;
}

void FillHudView(const TGra* game, THudView& hud)
{
    hud.Scores.clear();
    hud.Colors.clear();
    if (!game) {
        hud.Messages.clear();
        hud.MessageTimer = 0;
        hud.Goal = 0;
        hud.FliesLeft = 0;
        return;
    }
    for (int i = 0; i < game->FrogCount && i < static_cast<int>(game->Slots.size()); ++i) {
        hud.Scores.push_back(game->Slots[i].LevelScore);
        hud.Colors.push_back(game->Slots[i].Color);
    }
    // Line by line into the storage already there: the HUD is kept every tick.
    hud.Messages.resize(game->Messages.size());
    for (size_t i = 0; i < game->Messages.size(); ++i) {
        hud.Messages[i].Text.assign(game->Messages[i].Text);
        hud.Messages[i].Color = game->Messages[i].Color;
    }
    hud.MessageTimer = game->MessageTimer;
    hud.Goal = game->Goal;
    hud.FliesLeft = game->FliesLeft;
}

void PictureTickBegins()
{
    TPictures& s = Pictures();
    s.InTick = true;
    s.Stepped = false;
}

void PictureTickEnds()
{
    TPictures& s = Pictures();
    s.InTick = false;
    if (!s.Stepped)
        s.Kept.Valid = false;
}

void KeepPictureBeforeTick()
{
    TPictures& s = Pictures();
    if (!s.InTick)
        return;
    s.Stepped = true;
    TKept& k = s.Kept;
    TPondPicture& p = k.Picture;
    KeepList(Zaby, p.Frogs, k.Frogs);
    p.FrogInWater.resize(Zaby.size());
    for (size_t i = 0; i < Zaby.size(); ++i)
        p.FrogInWater[i] = InWaterPass(*Zaby[i]) ? 1 : 0;
    KeepList(Liscie, p.Pads, k.Pads);
    KeepList(Muchy, p.Flies, k.Flies);
    KeepList(Particles, p.Particles, k.Particles);
    KeepList(Ripples, p.Ripples, k.Ripples);
    p.Sky = SkyViewOf(Niebo);
    FillHudView(Gra, p.Hud);
    k.Game = Gra;
    k.Level = Gra ? Gra->Level : 0;
    k.LevelFinished = Gra && Gra->LevelFinished;
    k.Tick = TickCount;
    k.Valid = true;
}

const TPondPicture* ChoosePicture(double fraction)
{
    TPictures& s = Pictures();
    const TKept& k = s.Kept;
    // Kept in the last process tick, or the pond has stood or been rebuilt since (a tick outside
    // the loop counts too: a test's or a start-up's).
    if (!k.Valid || k.Tick != TickCount || !Gra || k.Game != Gra)
        return nullptr;
    if (fraction <= 0)
        return &k.Picture;
    // A new level was built on this tick: nothing of the old one blends into it.
    if (k.Level != Gra->Level || (k.LevelFinished && !Gra->LevelFinished))
        return nullptr;
    const double t = std::min(fraction, 1.0);
    TPondPicture& b = s.Blended;
    BlendList(Zaby, k.Picture.Frogs, k.Frogs, t, b.Frogs, MixFrog);
    b.FrogInWater.resize(Zaby.size());
    for (size_t i = 0; i < Zaby.size(); ++i)
        b.FrogInWater[i] = InWaterPass(*Zaby[i]) ? 1 : 0;
    BlendList(Liscie, k.Picture.Pads, k.Pads, t, b.Pads, MixPad);
    BlendList(Muchy, k.Picture.Flies, k.Flies, t, b.Flies, MixFly);
    BlendList(Particles, k.Picture.Particles, k.Particles, t, b.Particles, MixParticle);
    BlendList(Ripples, k.Picture.Ripples, k.Ripples, t, b.Ripples, MixRipple);
    const TSkyView now = SkyViewOf(Niebo);
    b.Sky = now;
    b.Sky.Zenith = Mix(k.Picture.Sky.Zenith, now.Zenith, t);
    b.Sky.Horizon = Mix(k.Picture.Sky.Horizon, now.Horizon, t);
    b.Sky.Tint = Mix(k.Picture.Sky.Tint, now.Tint, t);
    FillHudView(Gra, b.Hud);
    return &b;
}

void ForgetPicture() { Pictures().Kept.Valid = false; }
