/*
 * Ages and draws the rings on the water. UpdateRipples changes the shared Ripples list, while
 * drawing reads either that list or a list of values kept for a frame between ticks, both through
 * the same Draw.
 */
#include "flow/ripples.h"

#include <algorithm>

#include "graphics/draw.h"

std::vector<std::unique_ptr<TRipple>> Ripples;

namespace {
constexpr int RippleSlot = 3;
}

TRipple::TRipple(double x, double y, double radius, double alpha) : X(x), Y(y), Radius(radius), Alpha(alpha) {}

void TRipple::Update()
{
    Radius += 0.3;
    Alpha -= 0.0024;
    if (Alpha <= 0)
        Dead = true;
}

void TRipple::Draw() const
{
    PushMatrix();
    SetColor(0.95, 0.98, 1.0, std::min(Alpha, 1.0));
    Translate(X, Y);
    // The corners run from -1 to 1, so a Radius of 8 gives a picture 16 wide and 4 high.
    Scale(Radius, Radius * 0.25);
    EnableBlending();
    const double x[4] = {-1, 1, 1, -1};
    const double y[4] = {-1, -1, 1, 1};
    const double u[4] = {0, 1, 1, 0};
    const double v[4] = {0, 0, 1, 1};
    DrawTexturedQuad(RippleSlot, x, y, u, v);
    DisableBlending();
    PopMatrix();
}

void UpdateRipples()
{
    size_t i = 0;
    while (i < Ripples.size()) {
        Ripples[i]->Update();
        // After an erase the index stays, since the next ripple has moved into this place.
        if (Ripples[i]->Dead)
            Ripples.erase(Ripples.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

void DrawRipples()
{
    EnableColorMaterial();
    EnableBlending();
    for (const auto& r : Ripples)
        r->Draw();
    DisableBlending();
}

void DrawRipples(const std::vector<TRipple>& ripples)
{
    EnableColorMaterial();
    EnableBlending();
    for (const TRipple& r : ripples)
        r.Draw();
    DisableBlending();
}
