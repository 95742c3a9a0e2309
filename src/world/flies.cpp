/*
 * Flies wander between random target points, steered by small random accelerations, and are drawn
 * as a body with two beating wings. UpdateFlies moves each fly in Muchy and then erases it if it
 * is marked eaten, and the destructor that runs at that moment clears the frogs' pointers to it.
 * The draws come from the one shared generator, so their number and order are part of the world's
 * result: adding, dropping or reordering one changes everything drawn after it.
 */
#include "world/flies.h"

#include <cmath>

#include "flow/game.h"
#include "graphics/draw.h"
#include "graphics/screen.h"
#include "world/frogs.h"
#include "world/helpers.h"

// Muchy is defined with Zaby in lists.cpp (their order of destruction matters).

namespace {
constexpr int FrogSheet = 5;
constexpr double LowestY = 90; // flies keep 10 units above the water line

double FlySpeed()
{
    return Gra ? Gra->FlySpeed : 0.4;
}

// Whole numbers from 90 to 459, because RandomInt(370) ends at 369.
double RandomTargetY()
{
    return LowestY + RandomInt(370);
}
} // namespace

TMucha::TMucha(int32_t points, double x, double y, double vx, double vy, double size)
{
    Init(points, x, y, vx, vy, size);
}

TMucha::TMucha()
{
    if (RandomInt(14) == 0) {
        const double size = 6 + RandomFloat() * 2;
        InitEntering(2, size);
    } else {
        const double size = 3.5 + RandomFloat() * 2.2;
        InitEntering(1, size);
    }
}

TMucha::~TMucha()
{
    // The walk reads Zaby, so the frog list must still be alive whenever a fly dies, at program
    // exit too.
    for (auto& frog : Zaby) {
        if (frog->Target == this)
            frog->Target = nullptr;
        for (TTongueSegment& s : frog->Tongue) {
            if (s.Fly == this)
                s.Fly = nullptr;
        }
    }
}

std::unique_ptr<TMucha> TMucha::CreateEntering(int32_t points, double size)
{
    // make_unique cannot reach the private blank constructor, hence the plain new. That
    // constructor draws no random numbers; InitEntering makes all the draws.
    std::unique_ptr<TMucha> fly(new TMucha(TBlank{}));
    fly->InitEntering(points, size);
    return fly;
}

std::unique_ptr<TMucha> TMucha::CreateRandom()
{
    return std::make_unique<TMucha>();
}

void TMucha::Init(int32_t points, double x, double y, double vx, double vy, double size)
{
    X = x;
    Y = y;
    VX = vx;
    VY = vy;
    Size = size;
    Points = points;
    Eaten = false;
    TargetX = RandomFloat() * PlayWidth;
    TargetY = RandomTargetY();
    for (double& c : Color)
        c = 0.6 - RandomFloat() * 0.2;
    WingPhase = RandomFloat() * 1000;
    MaxSpeed = RandomFloat() * FlySpeed() + 0.1;
    Heading = 0;
}

void TMucha::InitEntering(int32_t points, double size)
{
    double x, y;
    switch (RandomInt(3)) {
    case 0:
        x = -5;
        y = RandomTargetY();
        break;
    case 1:
        x = PlayWidth + 5;
        y = RandomTargetY();
        break;
    default:
        x = RandomFloat() * PlayWidth;
        y = 480 + 5;
        break;
    }
    // Separate statements fix the order of the draws; as arguments of the Init call they could be
    // evaluated in any order.
    const double vx = RandomFloat() - 0.5;
    const double vy = RandomFloat() - 0.5;
    Init(points, x, y, vx, vy, size);
}

void TMucha::Update()
{
    X += VX;
    Y += VY;

    VX += (RandomFloat() - 0.5) * 0.5;
    VY += (RandomFloat() - 0.5) * 0.5;

    // MaxSpeed only ends the push towards the target. It is no clamp, so the random jitter above
    // can still carry a fly beyond it.
    if (X < TargetX && VX < MaxSpeed)
        VX += RandomFloat() * 0.3;
    if (X > TargetX && VX > -MaxSpeed)
        VX -= RandomFloat() * 0.3;
    if (Y < TargetY && VY < MaxSpeed)
        VY += RandomFloat() * 0.3;
    if (Y > TargetY && VY > -MaxSpeed)
        VY -= RandomFloat() * 0.3;

    // Past an edge the velocity is made to point inward rather than negated, so a fly still
    // outside on the next tick is not sent out again. This also brings in the flies that start 5
    // units outside.
    if (X < 0)
        VX = std::fabs(VX);
    if (X > PlayWidth)
        VX = -std::fabs(VX);
    if (Y - 10 < WaterLine)
        VY = std::fabs(VY);
    if (Y > 480)
        VY = -std::fabs(VY);

    WingPhase += 0.4 + MaxSpeed / 2;

    const double speed = SafeSqrt(VX * VX + VY * VY);
    // Bearing counts from straight down but Heading from straight up, hence the half turn. Flying
    // right gives 90 + 180 = 270, which is right when counted counter-clockwise from up.
    const double heading = FloatMod(Bearing(VX, VY) + 180, 360);
    // A slow fly hovering at its target keeps its heading.
    if (Distance(TargetX, TargetY, X, Y) > 10 || speed > 1)
        TurnToward(Heading, heading, 3 * speed);

    if (RandomInt(320) == 0) {
        TargetX = RandomFloat() * PlayWidth;
        TargetY = RandomTargetY();
    }
    if (RandomInt(80) == 0)
        MaxSpeed = RandomFloat() * FlySpeed() + 0.1;
}

void TMucha::Draw() const
{
    PushMatrix();
    SetColor(Color[0], Color[1], Color[2], 1);
    Translate(X, Y);
    Rotate(Heading);
    // The wing angle swings between -55 and 25 degrees.
    const double wing = std::sin(WingPhase) * 40 - 15;

    PushMatrix();
    Rotate(wing);
    DrawCell(13, FrogSheet, 4, 4, -0.9 * Size, 0.1 * Size, Size);
    PopMatrix();

    PushMatrix();
    Scale(-1, 1);
    Rotate(wing);
    DrawCell(13, FrogSheet, 4, 4, -0.9 * Size, 0.1 * Size, Size);
    PopMatrix();

    DrawCell(12, FrogSheet, 4, 4, 0, 0, Size);
    PopMatrix();
}

int32_t FlyPlace(const TMucha* fly)
{
    if (!fly)
        return -1;
    for (size_t i = 0; i < Muchy.size(); ++i)
        if (Muchy[i].get() == fly)
            return static_cast<int32_t>(i);
    return -2;
}

void UpdateFlies()
{
    size_t i = 0;
    while (i < Muchy.size()) {
        // An eaten fly still gets one last update, random draws included, before it goes.
        Muchy[i]->Update();
        if (Muchy[i]->Eaten)
            Muchy.erase(Muchy.begin() + static_cast<std::ptrdiff_t>(i)); // the next fly moves into i
        else
            ++i;
    }
}

void DrawFlies()
{
    EnableColorMaterial();
    EnableBlending();
    for (const auto& fly : Muchy)
        fly->Draw();
    DisableBlending();
}

void DrawFlies(const std::vector<TMucha>& flies)
{
    EnableColorMaterial();
    EnableBlending();
    for (const TMucha& fly : flies)
        fly.Draw();
    DisableBlending();
}
