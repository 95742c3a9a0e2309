/*
 * Moves, draws and removes the small things that fall through the air: snowflakes, raindrops and
 * splash drops. They share one global list, which owns them; UpdateParticles advances it and
 * erases those that reached the water, some of which leave a ripple in Ripples. Kind decides the
 * look at construction, then the motion and the way of drawing.
 */
#include "flow/particles.h"

#include <cmath>

#include "flow/ripples.h"
#include "graphics/draw.h"
#include "world/detmath.h"
#include "world/helpers.h"

std::vector<std::unique_ptr<TParticle>> Particles;

namespace {
constexpr int IconSheet = 2;
constexpr double DropFloor = 78;
// Splash drops start 2.1 above DropFloor, so even one without speed falls for a few ticks before
// it is removed.
constexpr double SplashY = 80.1;

// Bigger particles speed up faster: size 2 gives 0.03, size 5 gives 0.13. The result is positive
// for sizes above 1.1.
double FallWeight(double size)
{
    return (size - 2) / 30 + 0.03;
}
} // namespace

TParticle::TParticle(uint8_t kind, double x, double y, double vx, double vy, double size)
    : X(x), Y(y), VX(vx), VY(vy), Size(size), Kind(kind)
{
    if (kind == ParticleSnow) {
        const double alpha = 0.8 - RandomFloat() * 0.5;
        Cell = 13 + RandomInt(4);
        Angle = RandomFloat() * 360;
        Spin = (RandomFloat() - 0.5) * 10;
        Color[0] = Color[1] = Color[2] = 1;
        Color[3] = alpha;
        Weight = FallWeight(size);
    } else {
        const double rg = 1 - RandomFloat() * 0.3;
        const double alpha = 0.6 - RandomFloat() * 0.4;
        Color[0] = Color[1] = rg;
        Color[2] = 1;
        Color[3] = alpha;
        Cell = kind == ParticleRain ? 17 : 18;
        // A splash drop needs no weight, as Update pulls it down by a fixed 0.17.
        Weight = kind == ParticleRain ? FallWeight(size) : 0;
    }
    Dead = false;
}

std::unique_ptr<TParticle> TParticle::CreatePolar(uint8_t kind, double x, double y, double angle, double v,
                                                  double size)
{
    const double a = angle * DegToRad;
    return std::make_unique<TParticle>(kind, x, y, detmath::Sin(a) * v, detmath::Cos(a) * v, size);
}

void TParticle::Update()
{
    X += VX;
    Y += VY;
    double floor;
    if (Kind == ParticleSnow || Kind == ParticleRain) {
        VY -= (1 - RandomFloat() * 0.1) * (0.08 * Weight);
        Angle += Spin;
        // Size 1.5 lands at 170, size 5.5 at 10.
        floor = 230 - 40 * Size; // bigger particles are nearer and reach the water lower down
    } else {
        VX *= 0.96;
        VY -= 0.17;
        floor = DropFloor;
    }
    if (Y >= floor)
        return;

    const double speed = std::fabs(VY);
    if (Kind == ParticleRain) {
        // The speed test comes first, so a slow particle draws no random number. A raindrop leaves
        // a ripple half the time, the other kinds one time in five.
        if (speed > 0.2 && RandomInt(2) == 0)
            Ripples.push_back(std::make_unique<TRipple>(X, Y, Size / 3 + 1, speed * Size * 0.009 + 0.03));
    } else {
        if (speed > 0.2 && RandomInt(5) == 0)
            Ripples.push_back(std::make_unique<TRipple>(X, Y, 2 + Size, speed * 0.08 + 0.03));
    }
    Dead = true;
}

void TParticle::Draw() const
{
    PushMatrix();
    SetColor(Color[0], Color[1], Color[2], Color[3]);
    // The beam takes pond coordinates for both ends, so only the cell needs the matrix moved and
    // turned.
    if (Kind == ParticleSnow || Kind == ParticleRain) {
        Translate(X, Y);
        Rotate(Angle);
        DrawCell(Cell, IconSheet, 8, 8, 0, 0, Size);
    } else {
        // A fast drop becomes a long streak along its motion.
        DrawBeam(Cell, -1, IconSheet, X, Y, X + 4 * VX * Size, Y + 4 * VY * Size, 1.5 * Size, 8);
    }
    PopMatrix();
}

void UpdateParticles()
{
    size_t i = 0;
    while (i < Particles.size()) {
        Particles[i]->Update();
        // After an erase the next particle has slid into place i, so i stays. Erasing in place
        // keeps the survivors in order, which BlendList in picture.cpp relies on to match them
        // with their kept values.
        if (Particles[i]->Dead)
            Particles.erase(Particles.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

void DrawParticles()
{
    EnableColorMaterial();
    EnableBlending();
    for (const auto& p : Particles)
        p->Draw();
    DisableBlending();
}

void DrawParticles(const std::vector<TParticle>& particles)
{
    EnableColorMaterial();
    EnableBlending();
    for (const TParticle& p : particles)
        p.Draw();
    DisableBlending();
}

// Strength 4 and Spread 5 throw 22 drops, and zero strength still throws 2. One random e from -1
// to 1 sets both the start, up to twice Spread from X, and the angle, up to 70 degrees to the same
// side.
void SplashBurst(double X, double Strength, double Spread)
{
    const int64_t count = RoundHalfEven(Strength * Spread) + 2;
    for (int64_t i = 0; i < count; ++i) {
        const double e = (RandomFloat() - 0.5) * 2;
        const double x = X + e * 2 * Spread;
        const double angle = e * 70; // drops from the edges of the splash fly outwards
        const double speed = RandomFloat() * Strength;
        const double size = RandomFloat() * 2 + 1;
        Particles.push_back(TParticle::CreatePolar(ParticleDrop, x, SplashY, angle, speed, size));
    }
}
