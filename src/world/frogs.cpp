/*
 * Each tick UpdateFrogs takes the frogs in list order through steering, movement, legs, idling,
 * tongue and collisions. Height against the water line and the floor moves a frog between
 * Standing, Airborne and Swimming, while jumps and bumps also put it in the air. A collision
 * changes both frogs at once, so a frog later in the list already feels it in the same tick, and
 * the result depends on the list order as well as on the order of random draws. Drawing changes no
 * frog and is split into two passes.
 */
#include "world/frogs.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "audio/sounds.h"
#include "flow/game.h"
#include "flow/particles.h"
#include "flow/ripples.h"
#include "flow/tick.h"
#include "graphics/draw.h"
#include "graphics/screen.h"
#include "world/control.h"
#include "world/detmath.h"
#include "world/flies.h"
#include "world/helpers.h"
#include "world/pads.h"

// Zaby is defined with Muchy in lists.cpp, so that the flies die before the frogs they refer to.

namespace {

// LengthFactor is multiplied by the frog's size, so 0.6 at size 15 gives a bone of 9 units;
// HalfWidth is used unscaled. The angles are in degrees.
struct TBoneSetup {
    double LengthFactor, RestAngle, StretchAngle, HalfWidth;
    int32_t Frame;
};
// Rows run from the body outwards: each bone starts where the one before it ends.
constexpr TBoneSetup HindSetup[3] = {
    {1.0, 285, 180, 3.0, 4},
    {1.0, 125, 170, 2.0, 5},
    {0.6, 255, 200, 1.5, 6},
};
constexpr TBoneSetup FrontSetup[2] = {
    {0.3, 210, 250, 1.4, 7},
    {0.4, 220, 300, 2.0, 8},
};

constexpr int FrogSheet = 5;
constexpr int IconSheet = 2;
constexpr double SideLimit = 120;

bool LevelFinished()
{
    return Gra && Gra->LevelFinished;
}

void AddRipple(double x, double y, double radius, double alpha)
{
    Ripples.push_back(std::make_unique<TRipple>(x, y, radius, alpha));
}

void SetupBone(TBone& bone, const TBoneSetup& setup, double size)
{
    // Joints and draw points stay zero until the first UpdateLegs.
    bone = TBone{};
    bone.Length = size * setup.LengthFactor;
    bone.RestAngle = setup.RestAngle;
    bone.StretchAngle = setup.StretchAngle;
    bone.HalfWidth = setup.HalfWidth;
    bone.Frame = setup.Frame;
    bone.Angle = setup.RestAngle;
}

double Clamp10(double v)
{
    return std::clamp(v, -10.0, 10.0);
}

} // namespace

TZaba::TZaba()
{
    const double x = RandomInt(PlayWidth);
    const double y = RandomInt(480);
    Init(x, y, 15);
}

TZaba::TZaba(double x, double y, double size)
{
    Init(x, y, size);
}

std::unique_ptr<TZaba> TZaba::CreateRandom(double size)
{
    const double x = RandomInt(PlayWidth);
    const double y = RandomInt(480);
    return std::make_unique<TZaba>(x, y, size);
}

void TZaba::Init(double x, double y, double size)
{
    X = x;
    Y = y;
    Size = size;
    // Gives -1 or 1, never 0: Facing is a factor in jumps, swimming and the leg geometry.
    Facing = 2 * RandomInt(2) - 1;
    for (int i = 0; i < 3; ++i)
        SetupBone(HindLeg[i], HindSetup[i], size);
    for (int i = 0; i < 2; ++i)
        SetupBone(FrontLeg[i], FrontSetup[i], size);
}

void TZaba::Jump(double power)
{
    if (LevelFinished())
        return;
    if (power < 0) {
        VY = 3;
        VX = 3.2 * Facing;
    } else {
        // Height is paid for with distance: power 4 gives VY 4 and VX 4, power 9 gives VY 9 but VX
        // 3. At 36 the forward part would reach zero.
        VY = power;
        VX = (6 - SafeSqrt(power)) * Facing;
    }
    TickEffects().Sound(power > 0 ? SndHopBig : SndHop, true, 0, X, Y, 0);
    State = Airborne;
}

void TZaba::EnterWater()
{
    // Head for the nearest pad edge that lies away from the frog.
    const TLisc* best = nullptr;
    double bestDistance = std::numeric_limits<double>::infinity();
    // Gaps are measured to the pad's near edge: from X = 100, a pad at 200 with radius 30 is 70
    // away and one at 20 with radius 30 is 50 away, so the frog turns left. Pads spanning X give
    // no direction and are skipped; if no other pad exists, Facing stays as it was.
    for (const auto& pad : Liscie) {
        double d;
        if (pad->X - pad->Radius > X)
            d = pad->X - pad->Radius - X;
        else if (pad->X + pad->Radius < X)
            d = X - (pad->X + pad->Radius);
        else
            continue;
        if (d < bestDistance) {
            bestDistance = d;
            best = pad.get();
        }
    }
    if (best)
        Facing = best->X < X ? -1 : 1;

    // VY is left alone, so the frog plunges at its falling speed until the buoyancy in Update
    // turns it round.
    State = Swimming;
    const double speed = std::fabs(VY);
    SplashBurst(X, speed * 0.63, Size);
    AddRipple(X, WaterLine, speed + 10, speed * 0.04 + 0.03);
    TickEffects().Sound(SndSplash, true, 0, X, Y, 0);
}

void TZaba::UpdateLegs()
{
    // Walks a chain from the body outwards, each bone starting at the end just computed for the
    // previous one. Angle 0 points up, 90 behind the frog and 180 down, with Facing mirroring x.
    // The end is first worked out with the old angle, because the floor test needs it to choose a
    // target, and again after the angle has moved.
    auto updateLeg = [&](TBone* bones, int count, double startX, double startY, bool hind) {
        for (int i = 0; i < count; ++i) {
            TBone& b = bones[i];
            if (i == 0) {
                b.StartX = startX;
                b.StartY = startY;
            } else {
                b.StartX = bones[i - 1].EndX;
                b.StartY = bones[i - 1].EndY;
            }
            double a = b.Angle * DegToRad;
            b.EndX = b.StartX - detmath::Sin(a) * b.Length * Facing;
            b.EndY = b.StartY + detmath::Cos(a) * b.Length;

            double target;
            int weight;
            // Swimming strokes follow the bobbing: legs fold slowly while the frog sinks and
            // stretch faster while it rises.
            if (State == Swimming) {
                if (VY < 0) {
                    target = b.RestAngle;
                    weight = 20;
                } else {
                    target = b.StretchAngle;
                    weight = 6;
                }
            } else if (State == Standing) {
                target = b.RestAngle;
                weight = hind ? 5 : 2;
            } else if (IsAboveFloor(b.EndX, b.EndY - Size / 2)) {
                target = b.StretchAngle;
                weight = hind ? 5 : 4;
            } else {
                target = b.RestAngle;
                weight = hind ? 5 : 2;
            }
            // A smaller weight turns faster, covering 1/(weight + 1) of the gap: with weight 5, a
            // bone at 285 heading for 180 goes to 267.5 in the first tick.
            b.Angle = Blend(weight, b.Angle, target);

            a = b.Angle * DegToRad;
            const double s = detmath::Sin(a);
            const double c = detmath::Cos(a);
            b.EndX = b.StartX - s * b.Length * Facing;
            b.EndY = b.StartY + c * b.Length;
            // The drawn beam reaches 2 units past both joints, so neighbouring bones overlap
            // without a gap.
            b.DrawX1 = b.StartX + s * 2 * Facing;
            b.DrawY1 = b.StartY - c * 2;
            b.DrawX2 = b.EndX - s * 2 * Facing;
            b.DrawY2 = b.EndY + c * 2;
        }
    };
    updateLeg(HindLeg, 3, X - 12.0 * Facing, Y - 7, true);
    updateLeg(FrontLeg, 2, X + 3.0 * Facing, Y - 1, false);
}

void TZaba::UpdateIdle()
{
    if (State != Standing)
        IdleTicks = 0;
    else if (IdleTicks < std::numeric_limits<int32_t>::max())
        IdleTicks += 1; // a frog left standing for over a year stays asleep
    if (BlinkTicks > 0)
        BlinkTicks -= 1;
    if (IdleTicks >= 500) {
        BlinkTicks = 3; // dozing: the eyes stay shut
        // Leaving here also skips the blink draw, so a dozing frog takes no number from the shared
        // generator.
        return;
    }
    if (BlinkTicks <= 0 && RandomInt(50) == 0)
        BlinkTicks = 3;
}

void TZaba::CollideFrogs()
{
    if (Zaby.size() < 2)
        return;
    for (auto& entry : Zaby) {
        TZaba& o = *entry;
        if (&o == this)
            continue;
        const double d = Distance(X, Y, o.X, o.Y);
        // Two frogs of size 15 touch when their centres are less than 24 apart.
        if ((Size + o.Size) * 0.8 <= d)
            continue;
        const double b = Bearing(X - o.X, Y - o.Y) * DegToRad;
        // Both frogs get the same push s, their mean speed, taken before either velocity changes.
        // The floor of 0.1 separates overlapping frogs even when both are at rest.
        double s = (SafeSqrt(VX * VX + VY * VY) + SafeSqrt(o.VX * o.VX + o.VY * o.VY)) / 2;
        if (std::fabs(s) < 0.1)
            s = 0.1;
        const double sb = detmath::Sin(b);
        const double cb = detmath::Cos(b);

        // The push runs along the line between the centres, plus 0.3 of the old velocity. A frog
        // moving right at 4 into a resting one level with it has s = 2, and leaves with VX -2 +
        // 1.2 = -0.8 while the other gets 2.
        VX = Clamp10(sb * s + 0.3 * VX);
        VY = Clamp10(0.3 * VY - cb * s);
        if (State == Standing)
            State = Airborne;

        o.VX = Clamp10(0.3 * o.VX - sb * s);
        o.VY = Clamp10(cb * s + 0.3 * o.VY);
        if (o.State == Standing)
            o.State = Airborne;

        // A bump also wakes both frogs, as dozing depends on IdleTicks.
        IdleTicks = 0;
        o.IdleTicks = 0;
        JumpHeld = false;
        o.JumpHeld = false;
    }
}

void TZaba::FindNearestFly()
{
    double best = 999999;
    TMucha* candidate = nullptr;
    for (auto& fly : Muchy) {
        const double d = Distance(X, Y, fly->X, fly->Y);
        if (d < best) {
            best = d;
            candidate = fly.get();
        }
    }
    if (candidate)
        Target = candidate;
}

void TZaba::Update()
{
    SteerFrog(*this);

    if (State == Swimming) {
        // Buoyancy pulls towards the water line from both sides and stops adding speed at about 2,
        // so the frog overshoots and bobs.
        if (Y > WaterLine && VY > -2)
            VY -= 0.2;
        if (Y < WaterLine && VY < 2)
            VY += 0.2;
        if (std::fabs(Y - WaterLine) < 15 && std::fabs(VY) > 0.17 && RandomInt(6) == 0)
            AddRipple(X, WaterLine, 10, std::fabs(VY) * 0.12 + 0.05);
        VX = Facing;
        if (!IsAboveFloor(X, Y)) {
            // Only a frog at most half its size below the surface may climb out. Once it is
            // Standing, the floor test further down can set it on the pad in this same tick.
            if (Y >= WaterLine - Size / 2)
                State = Standing;
            else if (IsOverPad(X))
                VY = 0; // under a pad too deep to climb out: swim on beneath it
            else
                VY = std::max(VY, 0.0); // the pond's bottom stops the sinking, not the rising
        }
    } else if (Y < WaterLine) {
        EnterWater();
    }

    X += VX;
    Y += VY;
    // Standing frogs get gravity too; the landing branch below sets VY back to zero.
    if (State != Swimming) {
        VX *= 0.98;
        VY += -0.15;
    }

    // A swimming frog sets its VX from its facing every tick, so in the water the limit turns
    // the frog round; otherwise a frog that came up on the far side of a pad would swim away
    // for good.
    if (X < -SideLimit) {
        VX = std::fabs(VX);
        if (State == Swimming)
            Facing = 1;
    }
    if (X > PlayWidth + SideLimit) {
        VX = -std::fabs(VX);
        if (State == Swimming)
            Facing = -1;
    }

    if (State != Swimming) {
        const double feet = Y - Size / 2;
        if (IsAboveFloor(X, feet)) {
            State = Airborne;
        } else {
            // This must come before VY is cleared. The limit of -1 keeps soft touchdowns from
            // making ripples; a landing at -5 gives strength 0.07.
            if (State == Airborne && VY < -1) {
                if (const TLisc* pad = PadAt(X))
                    AddRipple(pad->X, WaterLine, pad->Radius * 0.75, std::fabs(VY) * 0.012 + 0.01);
            }
            VY = 0;
            Y = FloorHeight(X) + Size / 2;
            VX = 0;
            State = Standing;
        }
    }

    // The legs come after the body has its final position for this tick, since their joints hang
    // from it. Collisions come last and change only velocities and states, so this frog moves by
    // them on its next update.
    UpdateLegs();
    UpdateIdle();
    if (TongueOut)
        UpdateTongue();
    if (!Gra || Gra->FrogsCollision)
        CollideFrogs();
}

void TZaba::Draw() const
{
    if (Y >= WaterLine) {
        // The shadow stays at a fixed height and grows wider and fainter as the frog rises: at Y =
        // 240, t is 0.5, giving alpha 0.2 and scale 1.25 by 0.35.
        const double t = std::clamp(1 - Y / 480, 0.0, 1.0);
        SetColor(0, 0, 0, 0.4 * t);
        PushMatrix();
        Translate(X, 76);
        Scale(1.5 - 0.5 * t, 0.4 - 0.1 * t);
        DrawCell(3, IconSheet, 8, 8, 0, 0, Size);
        PopMatrix();
    }

    // Drawn before the body, which then covers the tongue's root.
    if (TongueOut)
        DrawTongue();

    // A frog outside the view is marked at the edge it left by, at its own height and in its own
    // colour.
    if (X < -5 || X > PlayWidth + 5) {
        SetColor(Color);
        DrawCell(4, FrogSheet, 4, 4, X < -5 ? 0.0 : static_cast<double>(PlayWidth), Y, 5);
    }

    PushMatrix();
    Translate(X, Y);
    if (Facing < 0)
        Scale(-1, 1);
    // Each cell used below is followed by its counterpart for when the tongue is out, so adding 1
    // selects it.
    const int open = TongueOut ? 1 : 0;
    SetColor(Color);
    DrawCell(0 + open, FrogSheet, 4, 4, 0, 0, Size);
    SetColor(1, 1, 1, 1);
    DrawCell(2 + open, FrogSheet, 4, 4, 0, 0, Size);
    if (BlinkTicks > 0) {
        SetColor(Color);
        DrawCell(9 + open, FrogSheet, 4, 4, 0, 0, Size);
    }
    PopMatrix();

    // The bones hold world coordinates with Facing already applied, so they are drawn after the
    // body's matrix is popped.
    SetColor(0.9 * Color.R, 0.9 * Color.G, 0.9 * Color.B, 1);
    for (const TBone& b : HindLeg)
        DrawBeam(b.Frame, -1, FrogSheet, b.DrawX1, b.DrawY1, b.DrawX2, b.DrawY2, b.HalfWidth, 4);
    SetColor(0.93 * Color.R, 0.93 * Color.G, 0.93 * Color.B, 1);
    for (const TBone& b : FrontLeg)
        DrawBeam(b.Frame, -1, FrogSheet, b.DrawX1, b.DrawY1, b.DrawX2, b.DrawY2, b.HalfWidth, 4);
}

void UpdateFrogs()
{
    // By index: a frog's update never adds or removes frogs, but stay safe if one did.
    for (size_t i = 0; i < Zaby.size(); ++i)
        Zaby[i]->Update();
}

bool InWaterPass(const TZaba& frog) { return frog.State == Swimming || !IsOverPad(frog.X); }

void DrawFrogs(int pass)
{
    EnableColorMaterial();
    EnableBlending();
    for (const auto& frog : Zaby) {
        // The two passes are complementary, so a frog whose state and pad do not change between
        // them is drawn exactly once.
        if (InWaterPass(*frog) == (pass == 0))
            frog->Draw();
    }
    DisableBlending();
}

void DrawFrogs(int pass, const std::vector<TZaba>& frogs, const std::vector<uint8_t>& inWater)
{
    EnableColorMaterial();
    EnableBlending();
    // Stops at the shorter list: a frog with no recorded pass is not drawn.
    for (size_t i = 0; i < frogs.size() && i < inWater.size(); ++i) {
        if ((inWater[i] != 0) == (pass == 0))
            frogs[i].Draw();
    }
    DisableBlending();
}
