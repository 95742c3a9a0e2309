// Drawing helpers. The pond, the game and the menus draw only through these (they never call
// GL themselves). None of them sets a colour or blending unless its name says so.
#pragma once

#include <functional>
#include <string>

#include "graphics/color.h"

// One cell of a Columns x Rows atlas in texture slot Slot, as an upright square of half-size
// Half centred on (X, Y); cells are numbered row by row from the top-left.
void DrawCell(int Cell, int Slot, int Columns, int Rows, double X, double Y, double Half);
// Cell of an N x N atlas stretched from A to B, 2 x Half wide. Flip 1: the cell's bottom at A.
void DrawBeam(int Cell, int Flip, int Slot, double AX, double AY, double BX, double BY, double Half, int N);
// Text with the bitmap font (slot 0); Align 0 left, 1 centred, 2 right; Size is half a
// character's advance. Text is Windows-1250 bytes.
void PrintText(const std::string& Text, int Align, double X, double Y, double Size);
// A W x H canvas over the visible play field; always in pairs.
void BeginOverlay(int W, int H);
void EndOverlay();

// Thin wrappers over the fixed-function state the drawing code needs.
void PushMatrix();
void PopMatrix();
void Translate(double x, double y);
void Rotate(double degrees); // about the axis out of the screen
void Scale(double x, double y);
void SetColor(double r, double g, double b, double a);
void SetColor(const TColor4& c);
void EnableBlending();
void DisableBlending();
void EnableColorMaterial();
// One textured quad in slot Slot: corner i at (x[i], y[i]) with texture (u[i], v[i]).
void DrawTexturedQuad(int Slot, const double x[4], const double y[4], const double u[4], const double v[4]);

// Batches: between BeginBatch and EndBatch, quads may be held back and sent to GL together,
// consecutive quads with the same texture, blending and colour in one draw; colour and
// blending reach GL with the next quads. The picture is the same as drawing each quad as it
// comes. Code that calls GL itself inside a batch does so between BeginDirectGL (which sends
// what is held and leaves GL as quad-at-a-time drawing would: the colour and blending last
// asked for, texturing off) and EndDirectGL (which takes over the state that code left).
// Outside a batch, and with batching switched off, every call goes straight to GL.
void BeginBatch();
void EndBatch();
void BeginDirectGL();
void EndDirectGL();
// On by default; off draws one quad at a time (the reference the batched frames are held to).
void SetBatchedDrawing(bool on);
bool BatchedDrawing();

// Recording instead of drawing, for tests without a GL context: while a recorder is set, every
// textured quad is handed to it with its corners already carried through the matrix calls
// above (and through BeginOverlay's canvas) into screen units, and no GL call is made at all.
struct TQuadRecord {
    int Slot = 0;
    double X[4] = {}, Y[4] = {}; // corners in screen units, in drawing order
    double U[4] = {}, V[4] = {}; // their texture coordinates
    TColor4 Color{1, 1, 1, 1};   // the current colour
    bool Blend = false;
};
using TQuadRecorder = std::function<void(const TQuadRecord& quad)>;
// An empty recorder draws with GL again. Setting one resets the recorded matrix and colour.
void SetQuadRecorder(TQuadRecorder recorder);

// The glyph cell of a Windows-1250 character code in the font atlas, or -1 for none.
int GlyphCell(unsigned char code);
