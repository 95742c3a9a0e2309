// Frogs: body, jumps, swimming, legs, collisions and the tongue.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/color.h"

class TMucha;

enum TFrogState : uint8_t { Standing = 0, Airborne = 1, Swimming = 2 };

// One leg bone.
struct TBone {
    double Angle = 0;
    double Length = 0;
    double RestAngle = 0;
    double StretchAngle = 0;
    double HalfWidth = 0;
    int32_t Frame = 0;
    double StartX = 0, StartY = 0;
    double EndX = 0, EndY = 0;
    double DrawX1 = 0, DrawY1 = 0, DrawX2 = 0, DrawY2 = 0;
};

// One point of the tongue chain; point 0 is the tip.
struct TTongueSegment {
    double X = 0, Y = 0, VX = 0, VY = 0;
    TMucha* Fly = nullptr; // not owned; cleared by the fly's destructor
    double Width = 0;
};

constexpr int TonguePoints = 7;

class TZaba {
public:
    // The level build's frog: CreateRandom with size 15 (it then sets Number, Color and the
    // position on a pad).
    TZaba();
    // A frog at (x, y) of radius size; Facing is drawn at random, the rest is zero.
    TZaba(double x, double y, double size);
    // A frog at x = RandomInt(PlayWidth) (the world's width, never the window's), y =
    // RandomInt(480), x drawn first.
    static std::unique_ptr<TZaba> CreateRandom(double size);

    // Take off; a negative power is the small hop.
    void Jump(double power);
    void ShootTongue(double dvx, double dvy);
    void RetractSegment();
    void UpdateTongue();
    void UpdateLegs();
    void EnterWater();
    void UpdateIdle();
    void CollideFrogs();
    // Target = the nearest fly of Muchy (a later fly must be strictly nearer); unchanged
    // when there is none.
    void FindNearestFly();
    void Update();
    void Draw() const;

    // Where the tongue starts.
    double MouthX() const { return X + 7.0 * Facing; }
    double MouthY() const { return Y + 3.0; }

    int32_t Number = 0;
    double X = 0, Y = 0, VX = 0, VY = 0;
    double Size = 15;
    TColor4 Color{0, 0, 0, 0};
    TMucha* Target = nullptr; // not owned; cleared by the fly's destructor
    int32_t Facing = 1;
    TFrogState State = Standing;
    bool TongueOut = false;
    int32_t TongueTicks = 0;
    int32_t TongueLength = 0;
    TTongueSegment Tongue[TonguePoints];
    TBone HindLeg[3];
    TBone FrontLeg[2];
    bool JumpHeld = false;
    int32_t TurnCooldown = 0;
    int32_t IdleTicks = 0;
    int32_t BlinkTicks = 0;

private:
    void Init(double x, double y, double size);
    void DrawTongue() const;
};

extern std::vector<std::unique_ptr<TZaba>> Zaby;

void UpdateFrogs();
// Pass 0: the water pass (swimming frogs and frogs not over a pad); 1: the pad pass.
void DrawFrogs(int pass);
// Whether the frog is drawn in the water pass, by the pads as they stand.
bool InWaterPass(const TZaba& frog);
// Frogs kept as values (a frame drawn between ticks), each with its pass decided beforehand.
void DrawFrogs(int pass, const std::vector<TZaba>& frogs, const std::vector<uint8_t>& inWater);
