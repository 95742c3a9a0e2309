// Flies: the frogs' prey.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class TMucha {
public:
    // A fly with the given points, position, velocity and size; its target point, colour,
    // wing phase and top speed are drawn at random in that order.
    TMucha(int32_t points, double x, double y, double vx, double vy, double size);
    // The game's fly: a random kind (one in 14 is a large one worth 2) entering from the
    // left, the right or the top edge. Same as CreateRandom.
    TMucha();
    // Destroying a fly clears every frog's Target and tongue point that refers to it.
    virtual ~TMucha();

    // A fly entering at a random point of the left, right or top edge, slowly.
    static std::unique_ptr<TMucha> CreateEntering(int32_t points, double size);
    static std::unique_ptr<TMucha> CreateRandom();

    void MarkEaten() { Eaten = true; }
    void Update();
    void Draw() const;

    double X = 0, Y = 0, VX = 0, VY = 0;
    double TargetX = 0, TargetY = 0;
    double MaxSpeed = 0;
    double Heading = 0;   // degrees, counter-clockwise; 0 = head up
    double WingPhase = 0; // radians
    double Size = 0;
    double Color[3] = {0.5, 0.5, 0.5};
    int32_t Points = 1;
    bool Eaten = false;

private:
    struct TBlank {};
    // A fly with nothing drawn yet, filled in by CreateEntering.
    explicit TMucha(TBlank) {}
    void Init(int32_t points, double x, double y, double vx, double vy, double size);
    void InitEntering(int32_t points, double size);
};

extern std::vector<std::unique_ptr<TMucha>> Muchy;

// A fly as its place in Muchy, as snapshots and the state's hash keep a reference to it: -1 for
// none, -2 for one that is not in the list.
int32_t FlyPlace(const TMucha* fly);

// Updates every fly and removes the eaten ones in the same pass.
void UpdateFlies();
void DrawFlies();
// Flies kept as values (a frame drawn between ticks).
void DrawFlies(const std::vector<TMucha>& flies);
