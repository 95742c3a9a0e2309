#include "graphics/draw.h"

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <numbers>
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

// Quads held back inside a batch: consecutive quads that share texture, blending and colour
// (and, since every matrix call sends what is held first, the matrix) go to GL as one vertex
// array. Outside a batch, or with batching switched off, every call goes to GL as it comes.
struct TVertex {
    GLfloat X, Y, U, V;
};

bool SameColor(const TColor4& a, const TColor4& b) { return a.R == b.R && a.G == b.G && a.B == b.B && a.A == b.A; }

struct TBatch {
    bool Enabled = true;
    bool Open = false;
    // What the callers asked for last (GL gets it with the next quads).
    TColor4 Color{1, 1, 1, 1};
    bool Blend = false;
    // What GL holds; Slot -1: unknown.
    TColor4 GLColor{1, 1, 1, 1};
    bool GLBlend = false;
    bool GLTexture = false;
    int GLSlot = -1;
    // The held quads and the state they share.
    std::vector<TVertex> Vertices;
    // PushMatrix calls inside the batch, true once passed on to GL: a push is passed on only
    // when the matrix changes under it, so a pair with no change between sends nothing.
    std::vector<bool> Pushes;
    int Slot = -1;
    TColor4 RunColor{1, 1, 1, 1};
    bool RunBlend = false;
} batch;

bool Batching() { return batch.Open && !Recording(); }

bool ValidSlot(int slot) { return slot >= 0 && slot < TextureSlotCount; }

void ApplyBlend(bool on)
{
    if (batch.GLBlend != on) {
        if (on)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
        batch.GLBlend = on;
    }
}

void ApplyColor(const TColor4& c)
{
    if (!SameColor(batch.GLColor, c)) {
        glColor4f(c.R, c.G, c.B, c.A);
        batch.GLColor = c;
    }
}

void ApplyTexturing(bool on)
{
    if (batch.GLTexture != on) {
        if (on)
            glEnable(GL_TEXTURE_2D);
        else
            glDisable(GL_TEXTURE_2D);
        batch.GLTexture = on;
    }
}

void Flush()
{
    if (batch.Vertices.empty())
        return;
    const bool textured = ValidSlot(batch.Slot);
    if (textured && batch.GLSlot != batch.Slot) {
        glBindTexture(GL_TEXTURE_2D, TextureNames[batch.Slot]);
        batch.GLSlot = batch.Slot;
    }
    ApplyTexturing(textured);
    ApplyBlend(batch.RunBlend);
    ApplyColor(batch.RunColor);
    glVertexPointer(2, GL_FLOAT, sizeof(TVertex), &batch.Vertices[0].X);
    glTexCoordPointer(2, GL_FLOAT, sizeof(TVertex), &batch.Vertices[0].U);
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(batch.Vertices.size()));
    batch.Vertices.clear();
}

// Sends what is held and the pushes still held back: the matrix is about to change.
void BeforeMatrixChange()
{
    Flush();
    for (size_t i = 0; i < batch.Pushes.size(); ++i) {
        if (!batch.Pushes[i]) {
            glPushMatrix();
            batch.Pushes[i] = true;
        }
    }
}

// Reads back what GL holds, after code that set it directly.
void ReadGLState()
{
    GLfloat c[4] = {1, 1, 1, 1};
    glGetFloatv(GL_CURRENT_COLOR, c);
    batch.GLColor = TColor4{c[0], c[1], c[2], c[3]};
    batch.Color = batch.GLColor;
    batch.GLBlend = batch.Blend = glIsEnabled(GL_BLEND) == GL_TRUE;
    batch.GLTexture = glIsEnabled(GL_TEXTURE_2D) == GL_TRUE;
    batch.GLSlot = -1;
}

// Sends what is held and leaves GL as drawing one quad at a time would have: the callers'
// colour and blending set, texturing off.
void Settle()
{
    Flush();
    ApplyTexturing(false);
    ApplyBlend(batch.Blend);
    ApplyColor(batch.Color);
}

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
    if (Batching()) {
        if (!batch.Vertices.empty() &&
            (batch.Slot != slot || batch.RunBlend != batch.Blend || !SameColor(batch.RunColor, batch.Color)))
            Flush();
        if (batch.Vertices.empty()) {
            batch.Slot = slot;
            batch.RunBlend = batch.Blend;
            batch.RunColor = batch.Color;
        }
        // The same single-precision values glVertex2d and glTexCoord2d would pass on.
        for (int i = 0; i < 4; ++i)
            batch.Vertices.push_back({static_cast<GLfloat>(x[i]), static_cast<GLfloat>(y[i]),
                                      static_cast<GLfloat>(u[i]), static_cast<GLfloat>(v[i])});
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

void SetBatchedDrawing(bool on)
{
    if (batch.Open)
        EndBatch();
    batch.Enabled = on;
}

bool BatchedDrawing() { return batch.Enabled; }

void BeginBatch()
{
    if (!batch.Enabled || batch.Open || Recording())
        return;
    batch.Open = true;
    batch.Vertices.clear();
    batch.Pushes.clear();
    ReadGLState();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
}

void EndBatch()
{
    if (!batch.Open)
        return;
    Settle();
    BeforeMatrixChange();
    batch.Pushes.clear();
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    batch.Open = false;
}

void BeginDirectGL()
{
    if (Batching()) {
        Settle();
        BeforeMatrixChange();
    }
}

void EndDirectGL()
{
    if (Batching())
        ReadGLState();
}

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
    BeforeMatrixChange();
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
    Flush();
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
    if (Batching())
        batch.Pushes.push_back(false);
    else if (Recording())
        rec.Stack.push_back(rec.Matrix);
    else
        glPushMatrix();
}

void PopMatrix()
{
    if (Batching() && !batch.Pushes.empty()) {
        const bool passedOn = batch.Pushes.back();
        batch.Pushes.pop_back();
        if (!passedOn)
            return; // nothing changed since the push
    }
    Flush();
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
    BeforeMatrixChange();
    if (Recording())
        rec.Matrix = rec.Matrix.Then({1, 0, 0, 1, x, y});
    else
        glTranslated(x, y, 0);
}

void Rotate(double degrees)
{
    BeforeMatrixChange();
    if (Recording()) {
        const double r = degrees * std::numbers::pi / 180.0;
        const double c = std::cos(r), s = std::sin(r);
        rec.Matrix = rec.Matrix.Then({c, s, -s, c, 0, 0});
    } else {
        glRotated(degrees, 0, 0, 1);
    }
}

void Scale(double x, double y)
{
    BeforeMatrixChange();
    if (Recording())
        rec.Matrix = rec.Matrix.Then({x, 0, 0, y, 0, 0});
    else
        glScaled(x, y, 1);
}

void SetColor(double r, double g, double b, double a)
{
    if (Batching())
        batch.Color = TColor4{static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), static_cast<float>(a)};
    else if (Recording())
        rec.Color = TColor4{static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), static_cast<float>(a)};
    else
        glColor4d(r, g, b, a);
}

void SetColor(const TColor4& c)
{
    if (Batching())
        batch.Color = c;
    else if (Recording())
        rec.Color = c;
    else
        glColor4f(c.R, c.G, c.B, c.A);
}

void EnableBlending()
{
    if (Batching())
        batch.Blend = true;
    else if (Recording())
        rec.Blend = true;
    else
        glEnable(GL_BLEND);
}

void DisableBlending()
{
    if (Batching())
        batch.Blend = false;
    else if (Recording())
        rec.Blend = false;
    else
        glDisable(GL_BLEND);
}

void EnableColorMaterial()
{
    Flush();
    if (!Recording())
        glEnable(GL_COLOR_MATERIAL);
}

void DrawTexturedQuad(int Slot, const double x[4], const double y[4], const double u[4], const double v[4])
{
    EmitQuad(Slot, x, y, u, v);
}
