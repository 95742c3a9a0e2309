/*
 * Moves and draws the pads and tells the frogs where the floor is. UpdatePads runs through Liscie
 * in order, and one pad's update may turn another's drift, so the order of the list affects the
 * result. SpreadPads changes only X and leaves the drift alone. The floor queries all rest on
 * PadAt, which looks at x and never at a pad's Y.
 */
#include "world/pads.h"

#include <cmath>

#include "flow/sky.h"
#include "graphics/draw.h"
#include "graphics/screen.h"
#include "world/frogs.h"
#include "world/helpers.h"

std::vector<std::unique_ptr<TLisc>> Liscie;

TLisc::TLisc(double x, double y, double vx, double vy, double radius)
    : X(x), Y(y), VX(vx), VY(vy), Radius(radius)
{
    for (int i = 0; i < 3; ++i) {
        // Without a sky (tests) the pads are black.
        const double range = Niebo ? Niebo->PadColorRange[i] : 0.0;
        const double base = Niebo ? Niebo->PadColorBase[i] : 0.0;
        // A number is drawn even when the range is zero, so the draws that follow are the same
        // with or without a sky.
        Color[i] = RandomFloat() * range + base;
    }
    TextureSlot = 6;
    Mirrored = RandomInt(2) == 1;
}

std::unique_ptr<TLisc> TLisc::CreateRandom(double radius)
{
    const double x = RandomFloat() * PlayWidth;
    // Separate statements fix the order of the draws, which function arguments would leave open. A
    // draw of 0 gives -1, a draw of 1 gives 1.
    const double sign = 2 * RandomInt(2) - 1;
    const double vx = sign * (0.05 + RandomFloat() * 0.05);
    return std::make_unique<TLisc>(x, WaterLine, vx, 0.0, radius);
}

void TLisc::Update()
{
    // Frogs go first, as the test needs the pad where it was when they stood on it.
    for (auto& frog : Zaby) {
        if (frog->State == Standing && X - Radius <= frog->X && frog->X <= X + Radius)
            frog->X += VX;
    }

    X += VX;
    Y += VY;

    // Setting the sign rather than flipping it keeps a pad that is still outside on the next tick
    // from turning outwards again.
    if (X < 0)
        VX = std::fabs(VX);
    if (X > PlayWidth)
        VX = -std::fabs(VX);
    if (Y < 0)
        VY = std::fabs(VY);
    if (Y > 480)
        VY = -std::fabs(VY);

    if (Liscie.size() < 2)
        return;
    for (auto& other : Liscie) {
        TLisc* p = other.get();
        if (p == this)
            continue;
        // Pads may overlap a little before they bounce: two of radius 40 react below 76, not 80.
        if ((Radius + p->Radius) * 0.95 > Distance(X, Y, p->X, p->Y)) {
            if (X < p->X) {
                VX = -std::fabs(VX);
                p->VX = std::fabs(p->VX);
            } else {
                VX = std::fabs(VX);
                p->VX = -std::fabs(p->VX);
            }
        }
    }
}

void TLisc::Draw() const
{
    PushMatrix();
    SetColor(Color[0], Color[1], Color[2], 1.0);
    Translate(X, Y);
    PushMatrix();
    Scale(Radius, Radius / 5);
    EnableBlending();
    const double x[4] = {-1, 1, 1, -1};
    const double y[4] = {-1, -1, 1, 1};
    const double u0 = Mirrored ? 1 : 0;
    const double u1 = Mirrored ? 0 : 1;
    const double u[4] = {u0, u1, u1, u0};
    const double v[4] = {0, 0, 1, 1};
    DrawTexturedQuad(TextureSlot, x, y, u, v);
    DisableBlending();
    PopMatrix();
    PopMatrix();
}

void UpdatePads()
{
    for (auto& pad : Liscie)
        pad->Update();
}

void DrawPads()
{
    EnableColorMaterial();
    EnableBlending();
    for (const auto& pad : Liscie)
        pad->Draw();
    DisableBlending();
}

void DrawPads(const std::vector<TLisc>& pads)
{
    EnableColorMaterial();
    EnableBlending();
    for (const TLisc& pad : pads)
        pad.Draw();
    DisableBlending();
}

void SpreadPads()
{
    if (Liscie.size() <= 1)
        return;
    int passes = 0;
    bool moved;
    do {
        moved = false;
        for (size_t j = 0; j < Liscie.size(); ++j) {
            for (size_t k = 0; k < Liscie.size(); ++k) {
                if (k == j)
                    continue;
                TLisc& a = *Liscie[j];
                TLisc& b = *Liscie[k];
                // Only b moves, and it may land on a pad already checked, hence another pass. At
                // the cap, overlaps may remain.
                if ((a.Radius + b.Radius) * 0.95 > Distance(a.X, a.Y, b.X, b.Y)) {
                    b.X = RandomFloat() * PlayWidth;
                    moved = true;
                }
            }
        }
        ++passes;
    } while (moved && passes <= 100);
}

TLisc* PadAt(double x)
{
    for (auto& pad : Liscie) {
        if (pad->X - pad->Radius <= x && x <= pad->X + pad->Radius)
            return pad.get();
    }
    return nullptr;
}

bool IsOverPad(double x)
{
    return PadAt(x) != nullptr;
}

double FloorHeight(double x)
{
    return IsOverPad(x) ? WaterLine : -1.0;
}

bool IsAboveFloor(double x, double y)
{
    // Strict: over a pad, y = 80 does not count as above the floor.
    return FloorHeight(x) < y;
}
