// The frog's tongue: a chain of seven points shot from the mouth, catching flies on the way
// and pulled back in point by point.
#include <algorithm>
#include <cmath>
#include <limits>

#include "audio/sounds.h"
#include "flow/game.h"
#include "flow/particles.h"
#include "flow/tick.h"
#include "graphics/draw.h"
#include "world/detmath.h"
#include "world/flies.h"
#include "world/frogs.h"
#include "world/helpers.h"

namespace {
constexpr double LinkLength = 13;
constexpr double CatchDistance = 10;
constexpr double TipSpeed = 8;
constexpr double Drag = 0.899;
// Adds up to 1 with Drag, so the two blend velocities as a weighted mean.
constexpr double Keep = 0.101; // the share of a point's own velocity it keeps
constexpr int32_t ShotTicks = 20;
constexpr int32_t OutTicks = 40;
} // namespace

// Starts a new shot with every point at the mouth. Index 0 is the tip and the last index in use is
// the root; only the tip gets speed, and the others are dragged after it. Flies held from an
// earlier shot are let go uneaten.
void TZaba::ShootTongue(double dvx, double dvy)
{
    if (Gra && Gra->LevelFinished)
        return;
    TongueOut = true;
    TongueTicks = 0;
    TongueLength = TonguePoints;
    IdleTicks = 0;
    for (TTongueSegment& s : Tongue) {
        s.X = MouthX();
        s.Y = MouthY();
        s.VX = 0;
        s.VY = 0;
        s.Fly = nullptr;
        s.Width = 0.5;
    }
    Tongue[0].VX = dvx + VX;
    Tongue[0].VY = dvy + VY;

    if (RandomInt(10) == 0) {
        const int drops = 2 + RandomInt(5);
        for (int i = 0; i < drops; ++i) {
            const double vx = RandomFloat() * dvx * 0.5;
            const double vy = RandomFloat() * dvy;
            const double size = RandomFloat() * 0.4 + 0.2;
            Particles.push_back(std::make_unique<TParticle>(ParticleDrop, Tongue[0].X, Tongue[0].Y, vx, vy, size));
        }
    }
    TickEffects().Sound(SndSmack1 + RandomInt(3), true, 0, X, Y, 0);
}

void TZaba::RetractSegment()
{
    if (TongueLength <= 0)
        return;
    // The root goes first: after the decrement TongueLength is its index, and the point before it
    // becomes the new root.
    TongueLength -= 1;
    TTongueSegment& s = Tongue[TongueLength];
    TMucha* fly = s.Fly;
    if (!fly || fly->Eaten)
        return; // a fly held twice scores only for the point pulled in first
    // Without a valid slot, or once the level is finished, the fly brings no points but is still
    // eaten.
    if (Gra && !Gra->LevelFinished && Number >= 0 && Number < static_cast<int32_t>(Gra->Slots.size()))
        Gra->Slots[Number].LevelScore += fly->Points;
    fly->MarkEaten();
    const int sound = RandomInt(10) != 0 ? SndGulp : SndBurp1 + RandomInt(2);
    TickEffects().Sound(sound, true, 0, X, Y, 0);
}

void TZaba::UpdateTongue()
{
    TongueTicks += 1;
    // One point goes at each of ticks 25, 30, 35 and 40; the block at the end takes the remaining
    // three of seven at tick 41.
    if (TongueLength >= 1 && TongueTicks > ShotTicks && TongueTicks % 5 == 0)
        RetractSegment();

    // From tip to root, so a point sees its outer neighbour already moved this tick and its inner
    // one as the last tick left it.
    for (int i = 0; i < TongueLength; ++i) {
        TTongueSegment& s = Tongue[i];
        const bool root = i == TongueLength - 1;

        if (i == 0 && Target) {
            double b = Bearing(s.X - Target->X, s.Y - Target->Y);
            bool behind = false;
            // The aim is held within 45 degrees of level on the side the frog faces. Facing left,
            // a bearing of 20 becomes 45, so the tip moves about 5.7 left and 5.7 up. A target
            // behind the tip leaves its velocity as it was.
            if (Facing < 0) {
                behind = b > 180;
                b = std::clamp(b, 45.0, 135.0);
            } else if (Facing > 0) {
                behind = b < 180;
                b = std::clamp(b, 225.0, 315.0);
            }
            if (!behind) {
                s.VX = -TipSpeed * detmath::Sin(b * DegToRad);
                s.VY = TipSpeed * detmath::Cos(b * DegToRad);
            }
        }

        if (!Muchy.empty() && !s.Fly) {
            // Takes the first fly in the list within reach, not the nearest. Two points may hold
            // the same fly.
            for (auto& fly : Muchy) {
                if (Distance(fly->X, fly->Y, s.X, s.Y) < CatchDistance) {
                    s.Fly = fly.get();
                    break;
                }
            }
        }

        if (s.Fly) {
            s.Fly->X = s.X;
            s.Fly->Y = s.Y;
            s.Fly->VX = 0;
            s.Fly->VY = 0;
        }

        s.X += s.VX;
        s.Y += s.VY;
        s.VX *= 0.98;
        s.VY = s.VY * 0.98 - 0.075;

        // The root ignores the movement above and stays pinned to the mouth, even while the frog
        // moves.
        if (root) {
            s.X = MouthX();
            s.Y = MouthY();
            s.VX = VX;
            s.VY = VY;
        }

        if (i > 0) {
            const TTongueSegment& prev = Tongue[i - 1];
            s.VX = prev.VX * Drag + s.VX * Keep;
            s.VY = prev.VY * Drag + s.VY * Keep;
        }

        if (!root) {
            const TTongueSegment& n = Tongue[i + 1];
            // From tick 21 a point jumps halfway to its inner neighbour and takes over its
            // velocity, which draws the chain in.
            if (TongueTicks > ShotTicks) {
                s.X = (s.X + n.X) / 2;
                s.Y = (s.Y + n.Y) / 2;
                s.VX = n.VX;
                s.VY = n.VY;
            }
            const double d = Distance(s.X, s.Y, n.X, n.Y);
            // Coincident points give an infinite width, clamped to the widest band.
            double w = d > 0 ? LinkLength / d / 2 : std::numeric_limits<double>::infinity();
            if (i == 0)
                w *= 1.7;
            s.Width = std::clamp(w, 0.3, 1.5);
            if (d > LinkLength) {
                // Puts the point back at 13 from its neighbour, along the same line.
                const double b = Bearing(s.X - n.X, s.Y - n.Y) * DegToRad;
                s.X = n.X + LinkLength * detmath::Sin(b);
                s.Y = n.Y - LinkLength * detmath::Cos(b);
                const TTongueSegment& tip = Tongue[0];
                if (SafeSqrt(tip.VX * tip.VX + tip.VY * tip.VY) < 0.3) {
                    s.VX = n.VX * Drag + s.VX * Keep;
                    s.VY = n.VY * Drag + s.VY * Keep;
                }
            }
        }
    }

    if (TongueTicks > OutTicks) {
        // Pulling in the rest through RetractSegment makes sure that flies still held are eaten
        // and scored before the tongue is put away.
        while (TongueLength > 0)
            RetractSegment();
        TongueOut = false;
    }
}

void TZaba::DrawTongue() const
{
    SetColor(0.7, 0.4, 0.5, 1);
    // Each beam needs two points, so a tongue of one point or none draws nothing.
    for (int i = 0; i + 1 < TongueLength; ++i) {
        const TTongueSegment& a = Tongue[i];
        const TTongueSegment& b = Tongue[i + 1];
        DrawBeam(5, 0, 2, a.X, a.Y, b.X, b.Y, a.Width, 8);
    }
}
