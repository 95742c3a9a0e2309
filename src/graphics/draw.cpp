#include "graphics/draw.h"

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "graphics/screen.h"
#include "graphics/textures.h"

namespace {
// 2-D affine matrix: x' = a x + c y + e, y' = b x + d y + f.
struct TAffine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    TAffine Then(const TAffine& m) const // this * m: m is applied first
    {
        return {a * m.a + c * m.b, b * m.a + d * m.b, a * m.c + c * m.d, b * m.c + d * m.d,
                a * m.e + c * m.f + e, b * m.e + d * m.f + f};
    }
};

struct TRecorder {
    TQuadRecorder Fn;
    TAffine Matrix;
    std::vector<TAffine> Stack;
    TColor4 Color{1, 1, 1, 1};
    bool Blend = false;
} rec;

bool Recording() { return static_cast<bool>(rec.Fn); }

void EmitQuad(int slot, const double x[4], const double y[4], const double u[4], const double v[4])
{
    if (Recording()) {
        TQuadRecord q;
        q.Slot = slot;
        for (int i = 0; i < 4; ++i) {
            q.X[i] = rec.Matrix.a * x[i] + rec.Matrix.c * y[i] + rec.Matrix.e;
            q.Y[i] = rec.Matrix.b * x[i] + rec.Matrix.d * y[i] + rec.Matrix.f;
            q.U[i] = u[i];
            q.V[i] = v[i];
        }
        q.Color = rec.Color;
        q.Blend = rec.Blend;
        rec.Fn(q);
        return;
    }
    BindTexture(slot);
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; ++i) {
        glTexCoord2d(u[i], v[i]);
        glVertex2d(x[i], y[i]);
    }
    glEnd();
    UnbindTexture();
}
} // namespace

void SetQuadRecorder(TQuadRecorder recorder)
{
    rec = TRecorder{};
    rec.Fn = std::move(recorder);
}

void DrawCell(int Cell, int Slot, int Columns, int Rows, double X, double Y, double Half)
{
    const int col = Cell % Columns;
    const int row = Cell / Columns;
    // Sample 1/64 of a cell inside its edges so neighbouring cells never bleed in.
    const double eu = 1.0 / (64.0 * Columns);
    const double ev = 1.0 / (64.0 * Rows);
    const double uL = static_cast<double>(col) / Columns + eu;
    const double uR = uL + 1.0 / Columns - 2 * eu;
    const double vB = 1.0 - static_cast<double>(row) / Rows - 1.0 / Rows + ev;
    const double vT = vB + 1.0 / Rows - 2 * ev;
    const double x[4] = {X - Half, X + Half, X + Half, X - Half};
    const double y[4] = {Y - Half, Y - Half, Y + Half, Y + Half};
    const double u[4] = {uL, uR, uR, uL};
    const double v[4] = {vB, vB, vT, vT};
    EmitQuad(Slot, x, y, u, v);
}

void DrawBeam(int Cell, int Flip, int Slot, double AX, double AY, double BX, double BY, double Half, int N)
{
    const double e = 1.0 / (32.0 * N);
    const double uL = static_cast<double>(Cell % N) / N + e;
    const double uR = uL + 1.0 / N - 2 * e;
    const double vB = 1.0 - static_cast<double>(Cell / N) / N - 1.0 / N + e;
    const double vT = vB + 1.0 / N - 2 * e;
    double dx = BX - AX, dy = BY - AY;
    const double len = std::sqrt(dx * dx + dy * dy);
    if (len > 0) {
        dx /= len;
        dy /= len;
    } else {
        dx = 0;
        dy = -1;
    }
    // n: d turned a quarter turn clockwise.
    const double nx = dy, ny = -dx;
    const double tA = Flip == 1 ? vB : vT;
    const double tB = Flip == 1 ? vT : vB;
    const double x[4] = {AX + Half * nx, AX - Half * nx, BX - Half * nx, BX + Half * nx};
    const double y[4] = {AY + Half * ny, AY - Half * ny, BY - Half * ny, BY + Half * ny};
    const double u[4] = {uL, uR, uR, uL};
    const double v[4] = {tA, tA, tB, tB};
    EmitQuad(Slot, x, y, u, v);
}

int GlyphCell(unsigned char code)
{
    static const std::array<int, 256> table = [] {
        std::array<int, 256> t{};
        t.fill(-1);
        for (int c = '0'; c <= '9'; ++c)
            t[c] = c - '0';
        for (int c = 'A'; c <= 'Z'; ++c) {
            t[c] = 10 + c - 'A';
            t[c + 32] = 10 + c - 'A';
        }
        const unsigned char punct[] = {46, 58, 44, 63, 33};
        for (int i = 0; i < 5; ++i)
            t[punct[i]] = 36 + i;
        // Polish letters: capital and small share a glyph.
        const unsigned char polish[][2] = {{165, 185}, {198, 230}, {202, 234}, {163, 179}, {209, 241},
                                           {211, 243}, {140, 156}, {143, 159}, {175, 191}};
        for (int i = 0; i < 9; ++i) {
            t[polish[i][0]] = 41 + i;
            t[polish[i][1]] = 41 + i;
        }
        const unsigned char signs1[] = {45, 47, 64, 43, 61, 40, 41, 91, 93, 92, 39, 59, 169};
        for (int i = 0; i < 13; ++i)
            t[signs1[i]] = 50 + i;
        const unsigned char signs2[] = {35, 36, 37, 94, 38, 42, 95, 96, 126, 34, 60, 62, 124, 129, 130};
        for (int i = 0; i < 15; ++i)
            t[signs2[i]] = 64 + i;
        return t;
    }();
    return table[code];
}

void PrintText(const std::string& Text, int Align, double X, double Y, double Size)
{
    const double L = static_cast<double>(Text.size());
    // The shift uses the whole string, line breaks included.
    if (Align == 1)
        X -= Size * (L - 1);
    else if (Align == 2)
        X -= 2 * Size * (L - 1);
    // The origin moves right per character and back and down per carriage return; computed
    // directly instead of through the modelview matrix, to the same effect.
    double ox = 0, oy = 0, lineRun = 0;
    for (unsigned char ch : Text) {
        const int glyph = GlyphCell(ch);
        if (glyph >= 0)
            DrawCell(glyph, 0, 8, 16, X + ox, Y + oy, Size);
        if (ch != 10) {
            ox += 2 * Size;
            lineRun += 2 * Size;
        }
        if (ch == 13) {
            ox -= lineRun;
            oy -= 2 * Size;
            lineRun = 0;
        }
    }
}

void BeginOverlay(int W, int H)
{
    if (Recording()) {
        rec.Stack.push_back(rec.Matrix);
        // The canvas in screen units: x = 0 at VisibleLeft, x = W at VisibleRight, y over the height.
        TAffine m;
        m.a = (VisibleRight - VisibleLeft) / W;
        m.d = static_cast<double>(ScreenHeight) / H;
        m.e = VisibleLeft;
        rec.Matrix = m;
        return;
    }
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, W, 0, H, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glTranslated(VisibleLeft * W / ScreenWidth, 0, 0);
    glScaled((VisibleRight - VisibleLeft) / ScreenWidth, 1, 1);
}

void EndOverlay()
{
    if (Recording()) {
        if (!rec.Stack.empty()) {
            rec.Matrix = rec.Stack.back();
            rec.Stack.pop_back();
        }
        return;
    }
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void PushMatrix()
{
    if (Recording())
        rec.Stack.push_back(rec.Matrix);
    else
        glPushMatrix();
}

void PopMatrix()
{
    if (Recording()) {
        if (!rec.Stack.empty()) {
            rec.Matrix = rec.Stack.back();
            rec.Stack.pop_back();
        }
    } else {
        glPopMatrix();
    }
}

void Translate(double x, double y)
{
    if (Recording())
        rec.Matrix = rec.Matrix.Then({1, 0, 0, 1, x, y});
    else
        glTranslated(x, y, 0);
}

void Rotate(double degrees)
{
    if (Recording()) {
        const double r = degrees * M_PI / 180.0;
        const double c = std::cos(r), s = std::sin(r);
        rec.Matrix = rec.Matrix.Then({c, s, -s, c, 0, 0});
    } else {
        glRotated(degrees, 0, 0, 1);
    }
}

void Scale(double x, double y)
{
    if (Recording())
        rec.Matrix = rec.Matrix.Then({x, 0, 0, y, 0, 0});
    else
        glScaled(x, y, 1);
}

void SetColor(double r, double g, double b, double a)
{
    if (Recording())
        rec.Color = TColor4{static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), static_cast<float>(a)};
    else
        glColor4d(r, g, b, a);
}

void SetColor(const TColor4& c)
{
    if (Recording())
        rec.Color = c;
    else
        glColor4f(c.R, c.G, c.B, c.A);
}

void EnableBlending()
{
    if (Recording())
        rec.Blend = true;
    else
        glEnable(GL_BLEND);
}

void DisableBlending()
{
    if (Recording())
        rec.Blend = false;
    else
        glDisable(GL_BLEND);
}

void EnableColorMaterial()
{
    if (!Recording())
        glEnable(GL_COLOR_MATERIAL);
}

void DrawTexturedQuad(int Slot, const double x[4], const double y[4], const double u[4], const double v[4])
{
    EmitQuad(Slot, x, y, u, v);
}
