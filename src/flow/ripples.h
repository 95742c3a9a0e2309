// Rings on the water that widen and fade.
#pragma once

#include <memory>
#include <vector>

class TRipple {
public:
    TRipple(double x, double y, double radius, double alpha);

    // Widen by 0.3 and fade by 0.0024; Dead once the alpha is used up.
    void Update();
    void Draw() const;

    double X = 0, Y = 0;
    double Radius = 0;
    double Alpha = 0;
    bool Dead = false;
};

extern std::vector<std::unique_ptr<TRipple>> Ripples;

// Updates every ripple and removes the dead ones in the same pass.
void UpdateRipples();
void DrawRipples();
// Ripples kept as values (a frame drawn between ticks).
void DrawRipples(const std::vector<TRipple>& ripples);
