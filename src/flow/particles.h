// Particles: water drops, tongue droplets, snowflakes and raindrops.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

enum : uint8_t { ParticleDrop = 0, ParticleSnow = 1, ParticleRain = 2 };

class TParticle {
public:
    // Colour, cell, angle and spin are drawn at random by kind.
    TParticle(uint8_t kind, double x, double y, double vx, double vy, double size);
    // As the constructor with VX = sin(angle) v and VY = cos(angle) v (angle in degrees from
    // straight up, positive to the right).
    static std::unique_ptr<TParticle> CreatePolar(uint8_t kind, double x, double y, double angle, double v,
                                                  double size);

    // One tick of motion; on reaching the water it may leave a ripple and is marked Dead.
    void Update();
    void Draw() const;

    double X = 0, Y = 0, VX = 0, VY = 0;
    double Size = 0;
    double Weight = 0;
    int32_t Cell = 18;
    double Angle = 0;
    double Spin = 0;
    double Color[4] = {1, 1, 1, 1};
    uint8_t Kind = ParticleDrop;
    bool Dead = false;
};

extern std::vector<std::unique_ptr<TParticle>> Particles;

// Updates every particle and removes the dead ones in the same pass.
void UpdateParticles();
void DrawParticles();
// Particles kept as values (a frame drawn between ticks).
void DrawParticles(const std::vector<TParticle>& particles);
// Throws up round(Strength x Spread) + 2 drops from the water line around X.
void SplashBurst(double X, double Strength, double Spread);
