// The bitmap font: 8 x 16 square cells, one glyph each, white on transparent. Glyphs are
// rounded strokes described by small path strings in glyph units (x 0..1 across the letter,
// y 0..1 from the baseline to the top of a capital), mapped into the middle of the cell with
// about a tenth of the cell free at each side, so neighbouring letters never touch.
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "pictures/canvas.h"
#include "pictures/pictures.h"

namespace pic {

namespace {

constexpr float Pi = 3.14159265f;
constexpr float Left = 0.16f, Width = 0.68f, Base = 0.18f, CapHeight = 0.6f;
constexpr float Stroke = 0.072f; // stroke radius in cell units
constexpr float DotRadius = 0.09f;

struct Segment {
    Vec A, B;
    float R;
};

// Path commands, separated by spaces:
//   M x y          move the pen
//   L x y          line from the pen
//   A cx cy rx ry a0 a1   elliptical arc from angle a0 to a1 (degrees, either way round),
//                  starting a stroke of its own; a following L goes on from its end
//   D x y r        a round dot of radius r (glyph units of the width)
//   W r            stroke radius for what follows (cell units)
//   S k            squash what follows vertically by k (for capitals that carry a mark above)
class Glyph {
public:
    explicit Glyph(const std::string& path) { Parse(path); }
    const std::vector<Segment>& Segments() const { return segments_; }

private:
    Vec Map(float x, float y) const { return {Left + Width * x, Base + CapHeight * y * squash_}; }

    void To(Vec p)
    {
        if (penDown_)
            segments_.push_back({pen_, p, radius_});
        pen_ = p;
        penDown_ = true;
    }

    void Parse(const std::string& path)
    {
        std::istringstream in(path);
        std::string cmd;
        while (in >> cmd) {
            float v[6] = {0, 0, 0, 0, 0, 0};
            const int n = cmd == "A" ? 6 : cmd == "D" ? 3 : (cmd == "W" || cmd == "S") ? 1 : 2;
            for (int i = 0; i < n; ++i)
                if (!(in >> v[i]))
                    throw std::runtime_error("bad glyph path: " + path);
            if (cmd == "M") {
                pen_ = Map(v[0], v[1]);
                penDown_ = true;
                // A lone point still makes a round dot.
                segments_.push_back({pen_, pen_, radius_});
            } else if (cmd == "L") {
                To(Map(v[0], v[1]));
            } else if (cmd == "A") {
                const int steps = std::max(4, static_cast<int>(std::abs(v[5] - v[4]) / 8));
                for (int i = 0; i <= steps; ++i) {
                    const float a = (v[4] + (v[5] - v[4]) * i / steps) * Pi / 180;
                    const Vec p = Map(v[0] + v[2] * std::cos(a), v[1] + v[3] * std::sin(a));
                    if (i == 0) {
                        pen_ = p;
                        penDown_ = true;
                    } else {
                        To(p);
                    }
                }
            } else if (cmd == "D") {
                const Vec c = Map(v[0], v[1]);
                segments_.push_back({c, c, v[2] * Width});
                penDown_ = false;
            } else if (cmd == "W") {
                radius_ = v[0];
            } else if (cmd == "S") {
                squash_ = v[0];
            } else {
                throw std::runtime_error("bad glyph command " + cmd + " in " + path);
            }
        }
    }

    std::vector<Segment> segments_;
    Vec pen_;
    bool penDown_ = false;
    float radius_ = Stroke;
    float squash_ = 1;
};

// Marks for the Polish capitals: the letter is squashed a little so the mark fits above it.
const std::string Acute = " S 1 W 0.05 M 0.42 1.0 L 0.64 1.21";
const std::string DotAbove = " S 1 D 0.5 1.1 0.1";
const std::string Ogonek = " S 1 W 0.048 A 0.86 -0.05 0.12 0.09 90 290";
const std::string Marked = "S 0.78 ";

const std::string P_B = "M 0 0 L 0 1 L 0.6 1 A 0.6 0.76 0.3 0.24 90 -90 L 0 0.52 M 0.62 0.52 A 0.62 0.26 0.36 0.26 90 -90 L 0 0";
const std::string P_C = "A 0.52 0.5 0.5 0.5 55 305";
const std::string P_D = "M 0 0 L 0 1 L 0.45 1 A 0.45 0.5 0.55 0.5 90 -90 L 0 0";
const std::string P_E = "M 1 1 L 0 1 L 0 0 L 1 0 M 0 0.52 L 0.75 0.52";
const std::string P_L = "M 0 1 L 0 0 L 0.9 0";
const std::string P_N = "M 0 0 L 0 1 L 1 0 L 1 1";
const std::string P_O = "A 0.5 0.5 0.5 0.5 0 360";
const std::string P_P = "M 0 0 L 0 1 L 0.6 1 A 0.6 0.74 0.38 0.26 90 -90 L 0 0.48";
const std::string P_S = "A 0.5 0.75 0.45 0.25 25 270 A 0.5 0.25 0.48 0.25 90 -150";
const std::string P_U = "M 0 1 L 0 0.38 A 0.5 0.38 0.5 0.38 180 360 L 1 1";
const std::string P_Z = "M 0 1 L 1 1 L 0 0 L 1 0";

struct Entry {
    int Cell;
    std::string Path;
};

const std::vector<Entry>& Glyphs()
{
    static const std::vector<Entry> table = {
        {0, "A 0.5 0.5 0.4 0.5 0 360"},
        {1, "M 0.25 0.78 L 0.55 1 L 0.55 0 M 0.25 0 L 0.85 0"},
        {2, "A 0.5 0.72 0.45 0.28 160 -30 L 0 0 L 1 0"},
        {3, "A 0.5 0.75 0.42 0.25 150 -90 A 0.5 0.27 0.46 0.27 90 -150"},
        {4, "M 0.72 0 L 0.72 1 L 0 0.3 L 1 0.3"},
        {5, "M 0.9 1 L 0.15 1 L 0.1 0.52 A 0.5 0.33 0.45 0.33 150 -150"},
        {6, "A 0.5 0.32 0.44 0.32 0 360 M 0.78 1 L 0.14 0.42"},
        {7, "M 0 1 L 1 1 L 0.35 0"},
        {8, "A 0.5 0.76 0.38 0.24 0 360 A 0.5 0.27 0.46 0.27 0 360"},
        {9, "A 0.5 0.68 0.44 0.32 0 360 M 0.22 0 L 0.86 0.58"},
        {10, "M 0 0 L 0.5 1 L 1 0 M 0.2 0.38 L 0.8 0.38"},
        {11, P_B},
        {12, P_C},
        {13, P_D},
        {14, P_E},
        {15, "M 1 1 L 0 1 L 0 0 M 0 0.52 L 0.75 0.52"},
        {16, "A 0.5 0.5 0.5 0.5 50 360 L 0.55 0.5"},
        {17, "M 0 0 L 0 1 M 1 0 L 1 1 M 0 0.52 L 1 0.52"},
        {18, "M 0.5 0 L 0.5 1 M 0.2 1 L 0.8 1 M 0.2 0 L 0.8 0"},
        {19, "M 0.25 1 L 0.85 1 M 0.65 1 L 0.65 0.32 A 0.35 0.32 0.3 0.32 0 -180"},
        {20, "M 0 0 L 0 1 M 0.95 1 L 0 0.4 M 0.3 0.58 L 1 0"},
        {21, P_L},
        {22, "M 0 0 L 0 1 L 0.5 0.45 L 1 1 L 1 0"},
        {23, P_N},
        {24, P_O},
        {25, P_P},
        {26, P_O + " M 0.6 0.25 L 0.98 -0.05"},
        {27, P_P + " M 0.45 0.48 L 1 0"},
        {28, P_S},
        {29, "M 0 1 L 1 1 M 0.5 1 L 0.5 0"},
        {30, P_U},
        {31, "M 0 1 L 0.5 0 L 1 1"},
        {32, "M 0 1 L 0.22 0 L 0.5 0.62 L 0.78 0 L 1 1"},
        {33, "M 0 1 L 1 0 M 1 1 L 0 0"},
        {34, "M 0 1 L 0.5 0.5 L 1 1 M 0.5 0.5 L 0.5 0"},
        {35, P_Z},
        // . : , ? !
        {36, "D 0.5 0.05 0.14"},
        {37, "D 0.5 0.05 0.14 D 0.5 0.62 0.14"},
        {38, "D 0.5 0.05 0.14 W 0.05 M 0.58 0.04 L 0.38 -0.16"},
        {39, "A 0.5 0.74 0.42 0.26 160 -60 L 0.5 0.32 D 0.5 0.05 0.14"},
        {40, "M 0.5 1 L 0.5 0.32 D 0.5 0.05 0.14"},
        // Polish capitals: A ogonek, C acute, E ogonek, L stroke, N acute, O acute, S acute,
        // Z acute, Z dot.
        {41, "M 0 0 L 0.5 1 L 1 0 M 0.2 0.38 L 0.8 0.38" + Ogonek},
        {42, Marked + P_C + Acute},
        {43, P_E + Ogonek},
        {44, P_L + " M 0 0.38 L 0.48 0.68"},
        {45, Marked + P_N + Acute},
        {46, Marked + P_O + Acute},
        {47, Marked + P_S + Acute},
        {48, Marked + P_Z + Acute},
        {49, Marked + P_Z + DotAbove},
        // - / @ + = ( ) [ ] \ ' ; and the copyright sign
        {50, "M 0.15 0.5 L 0.85 0.5"},
        {51, "M 0.1 -0.05 L 0.9 1.05"},
        {52, "W 0.055 A 0.55 0.48 0.2 0.22 0 360 M 0.75 0.72 L 0.75 0.36 A 0.88 0.36 0.13 0.14 180 330 "
             "A 0.5 0.5 0.52 0.55 10 320"},
        {53, "M 0.5 0.18 L 0.5 0.82 M 0.18 0.5 L 0.82 0.5"},
        {54, "M 0.15 0.34 L 0.85 0.34 M 0.15 0.66 L 0.85 0.66"},
        {55, "A 1.05 0.5 0.6 0.62 130 230"},
        {56, "A -0.05 0.5 0.6 0.62 50 -50"},
        {57, "M 0.68 1.06 L 0.35 1.06 L 0.35 -0.06 L 0.68 -0.06"},
        {58, "M 0.32 1.06 L 0.65 1.06 L 0.65 -0.06 L 0.32 -0.06"},
        {59, "M 0.1 1.05 L 0.9 -0.05"},
        {60, "M 0.5 1.02 L 0.5 0.68"},
        {61, "D 0.5 0.62 0.14 D 0.5 0.05 0.14 W 0.05 M 0.58 0.04 L 0.38 -0.16"},
        {62, "W 0.05 A 0.5 0.5 0.56 0.56 0 360 A 0.53 0.5 0.26 0.27 45 315"},
        // # $ % ^ & * _ ` ~ " < > | and codes 129, 130 (U diaeresis and E acute, as the
        // Central European DOS code page has them).
        {64, "M 0.3 0 L 0.42 1 M 0.6 0 L 0.72 1 M 0.05 0.33 L 0.95 0.33 M 0.05 0.67 L 0.95 0.67"},
        {65, "A 0.5 0.76 0.4 0.22 25 270 A 0.5 0.3 0.42 0.24 90 -150 M 0.5 -0.1 L 0.5 1.1"},
        {66, "W 0.055 A 0.2 0.78 0.17 0.19 0 360 A 0.8 0.22 0.17 0.19 0 360 W 0.068 M 0.05 0 L 0.95 1"},
        {67, "M 0.15 0.55 L 0.5 1 L 0.85 0.55"},
        {68, "M 1 0 L 0.28 0.66 A 0.44 0.8 0.2 0.2 220 -40 L 0.1 0.3 A 0.38 0.25 0.29 0.25 170 330 L 0.95 0.5"},
        {69, "M 0.5 0.38 L 0.5 0.92 M 0.26 0.5 L 0.74 0.8 M 0.26 0.8 L 0.74 0.5"},
        {70, "M 0 -0.08 L 1 -0.08"},
        {71, "M 0.32 1.08 L 0.62 0.8"},
        {72, "A 0.3 0.45 0.2 0.16 180 0 A 0.7 0.45 0.2 0.16 180 360"},
        {73, "M 0.32 1 L 0.32 0.68 M 0.68 1 L 0.68 0.68"},
        {74, "M 0.85 0.92 L 0.15 0.5 L 0.85 0.08"},
        {75, "M 0.15 0.92 L 0.85 0.5 L 0.15 0.08"},
        {76, "M 0.5 -0.1 L 0.5 1.1"},
        {77, Marked + P_U + " S 1 D 0.28 1.12 0.11 D 0.72 1.12 0.11"},
        {78, Marked + P_E + Acute},
    };
    return table;
}

} // namespace

tga::Image DrawFont()
{
    Canvas c(512, 1024);
    for (const Entry& e : Glyphs()) {
        const Glyph g(e.Path);
        const Frame f = c.Cell(8, 16, e.Cell);
        auto sdf = [&](Vec p) {
            float d = 1e9f;
            for (const Segment& s : g.Segments())
                d = std::min(d, SdSegment(p, s.A, s.B, s.R));
            return d;
        };
        c.FillColor(f, {0, 0}, {1, 1}, sdf, Grey(1));
    }
    return c.ToImage();
}

} // namespace pic
