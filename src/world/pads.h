// Lily pads floating on the water line, and the floor queries the frogs use.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class TLisc {
public:
    // A pad with the given position, drift and radius; the colour (from the sky's seasonal pad
    // colours) and the mirroring are drawn at random, in that order.
    TLisc(double x, double y, double vx, double vy, double radius);
    // A pad on the water line at a random x with a slow random drift either way. The x, the
    // drift's sign and its size are drawn before the constructor's own draws.
    static std::unique_ptr<TLisc> CreateRandom(double radius);

    // One tick: carry the standing frogs, move, bounce off the field's ends and other pads.
    void Update();
    void Draw() const;

    double X = 0, Y = 0, VX = 0, VY = 0;
    double Radius = 0;
    double Color[3] = {1, 1, 1};
    int32_t TextureSlot = 6;
    bool Mirrored = false;
};

// Every pad, in order of creation (the first pad wins in PadAt).
extern std::vector<std::unique_ptr<TLisc>> Liscie;

void UpdatePads();
void DrawPads();
// Pads kept as values (a frame drawn between ticks).
void DrawPads(const std::vector<TLisc>& pads);
// Re-places overlapping pads at random x, in at most 101 passes.
void SpreadPads();
// The first pad whose [X - Radius, X + Radius] holds x (ends included), or null.
TLisc* PadAt(double x);
bool IsOverPad(double x);
// 80 (the water line) over a pad, -1 (the pond's bottom) elsewhere.
double FloorHeight(double x);
bool IsAboveFloor(double x, double y);
