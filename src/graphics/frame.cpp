#include "graphics/frame.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "graphics/draw.h"
#include "graphics/screen.h"
#include "graphics/textures.h"

TFrameHooks FrameHooks;
double PointerX = 0, PointerY = 0;

namespace {
int frameWidth = 800, frameHeight = 600;

bool GameRunning() { return FrameHooks.GameRunning && FrameHooks.GameRunning(); }

TSkyView Sky() { return FrameHooks.Sky ? FrameHooks.Sky() : TSkyView{}; }

void ShiftToWorld()
{
    if (PlayLeft > 0)
        Translate(PlayLeft, 0);
}

// The water band's colour at height y: the sky's gradient between zenith and horizon.
void BandColor(const TSkyView& sky, double y, double alpha)
{
    const double t = y / (ScreenHeight / 2.0);
    glColor4d((1 - t) * sky.Zenith.R + t * sky.Horizon.R, (1 - t) * sky.Zenith.G + t * sky.Horizon.G,
              (1 - t) * sky.Zenith.B + t * sky.Horizon.B, alpha);
}

void Color(const TColor4& c) { glColor4f(c.R, c.G, c.B, c.A); }

// The window rows y0..y1 (bottom-up) that a picture in `slot`, stretched over the play area
// from world height `bottom` to `top`, can change: where every texel the filter may read is
// clear, blending leaves the pixel exactly as it was. The filter reads a little around each
// sample, more at the coarser mipmap levels a smaller window calls for, and the texture repeats,
// so the rows with alpha are widened by that reach; false when nothing can be left out.
bool PictureRows(int slot, double bottom, double top, int& y0, int& y1)
{
    if (slot < 0 || slot >= TextureSlotCount)
        return false;
    const TAlphaRows& rows = TextureAlphaRows[slot];
    if (rows.Height <= 0 || rows.Width <= 0 || rows.Last < rows.First)
        return false;
    const double pixelsPerUnit = static_cast<double>(frameHeight) / ScreenHeight;
    const double high = (top - bottom) * pixelsPerUnit;
    const double wide = (PlayRight - PlayLeft) * frameWidth / ScreenWidth;
    if (high < 1 || wide < 1)
        return false;
    const double texelsPerPixel = std::max({rows.Height / high, rows.Width / wide, 1.0});
    const int level = static_cast<int>(std::ceil(std::log2(texelsPerPixel))) + 1;
    if (level > 20)
        return false;
    const int reach = (2 << level) + 2;
    const int first = rows.First - reach, last = rows.Last + reach;
    if (first < 0 || last >= rows.Height)
        return false;
    const double from = bottom + (top - bottom) * first / rows.Height;
    const double to = bottom + (top - bottom) * (last + 1) / rows.Height;
    y0 = std::max(0, static_cast<int>(std::floor(from * pixelsPerUnit)) - 2);
    y1 = std::min(frameHeight, static_cast<int>(std::ceil(to * pixelsPerUnit)) + 2);
    return y1 > y0;
}
bool SameColor(const TColor4& a, const TColor4& b) { return a.R == b.R && a.G == b.G && a.B == b.B && a.A == b.A; }

bool SameSky(const TSkyView& a, const TSkyView& b)
{
    return SameColor(a.Zenith, b.Zenith) && SameColor(a.Horizon, b.Horizon) && SameColor(a.Tint, b.Tint) &&
           a.Background == b.Background;
}

// The still part of the picture, sky and background, as the last frame drew it: while they
// show the same (the title and the menus stand still, no ripple on the water) it is copied
// back pixel for pixel instead of being drawn again.
struct TStillLayers {
    GLuint Texture = 0;
    bool Valid = false;
    int Width = 0, Height = 0;
    TSkyView Sky;
    unsigned Pictures = 0; // TexturesLoaded when kept
} still;

// A w x h texture that gives each pixel its own texel back (read nearest), bound; made again
// when the size it was made for (width x height) changes.
void BindKeptTexture(GLuint& name, int& width, int& height, int w, int h)
{
    if (name == 0)
        glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    if (width == w && height == h)
        return;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    width = w;
    height = h;
}

bool StillLayersKept(const TSkyView& sky)
{
    return still.Valid && still.Width == frameWidth && still.Height == frameHeight && SameSky(still.Sky, sky) &&
           still.Pictures == TexturesLoaded;
}

void KeepStillLayers(const TSkyView& sky)
{
    BeginDirectGL();
    BindKeptTexture(still.Texture, still.Width, still.Height, frameWidth, frameHeight);
    {
        // Read back and loaded: the same bytes as a copy inside GL, which on a software
        // renderer costs three times as much the first time (the title's first frame).
        std::vector<unsigned char> px(static_cast<size_t>(frameWidth) * frameHeight * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, frameWidth, frameHeight, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, frameWidth, frameHeight, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    }
    still.Sky = sky;
    still.Pictures = TexturesLoaded;
    still.Valid = true;
    EndDirectGL();
}

// One texel per pixel, unlit and unblended: the kept pixels exactly. GL is left as drawing
// the sky and the background leaves it.
void DrawStillLayers(const TSkyView& sky)
{
    BeginDirectGL();
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glBindTexture(GL_TEXTURE_2D, still.Texture);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBegin(GL_QUADS);
    glTexCoord2d(0, 0);
    glVertex2d(0, 0);
    glTexCoord2d(1, 0);
    glVertex2d(ScreenWidth, 0);
    glTexCoord2d(1, 1);
    glVertex2d(ScreenWidth, ScreenHeight);
    glTexCoord2d(0, 1);
    glVertex2d(0, ScreenHeight);
    glEnd();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    Color(sky.Tint);
    EndDirectGL();
}

// The background picture as texturing alone makes it, unlit, untinted and unblended, kept for
// the batched path. Its filtered texels change only with the picture, the frame's size and the
// play area, so each frame draws them back one texel per pixel and tints and blends them there:
// the same colours reach the blending as when the picture itself is drawn, without filtering it
// again. The texels are drawn in the frame itself, so that they fall exactly as the picture
// does, their colour once and their alpha once (the frame keeps no alpha), and read back.
struct TBackgroundCache {
    GLuint Texture = 0; // rows Y0..Y1 of the frame
    int Width = 0, Height = 0;
    bool Valid = false;
    int Frame[2] = {0, 0};
    int Slot = -1;
    unsigned Pictures = 0;
    double Left = 0, Right = 0, Top = 0, Bottom = 0;
    int Y0 = 0, Y1 = 0;
    // Pixel rectangles that hold every texel with some alpha: only they can change the frame.
    struct TRect {
        int X0, Y0, X1, Y1;
    };
    std::vector<TRect> Spans;
} backgroundCache;

// Rectangles, in blocks of Block x Block pixels, over every pixel of `rgba` (rows y0..y1 of the
// frame) whose alpha is not 0; neighbouring blocks of a band are joined.
constexpr int Block = 8;

void FindSpans(const std::vector<unsigned char>& rgba, int width, int y0, int y1,
               std::vector<TBackgroundCache::TRect>& spans)
{
    spans.clear();
    const int columns = (width + Block - 1) / Block;
    std::vector<bool> used(static_cast<size_t>(columns));
    for (int band = y0; band < y1; band += Block) {
        const int bandEnd = std::min(band + Block, y1);
        std::fill(used.begin(), used.end(), false);
        for (int y = band; y < bandEnd; ++y) {
            const unsigned char* row = &rgba[static_cast<size_t>(y - y0) * width * 4];
            for (int x = 0; x < width; ++x)
                if (row[x * 4 + 3] != 0)
                    used[static_cast<size_t>(x / Block)] = true;
        }
        for (int bx = 0; bx < columns;) {
            if (!used[static_cast<size_t>(bx)]) {
                ++bx;
                continue;
            }
            const int start = bx;
            while (bx < columns && used[static_cast<size_t>(bx)])
                ++bx;
            spans.push_back({start * Block, band, std::min(bx * Block, width), bandEnd});
        }
    }
}

double BackgroundBottom() { return ScreenHeight - PlayHalfWidth; }

// The rows the picture can change (all of them when nothing can be left out); false when it
// draws nothing at all.
bool BackgroundRows(int slot, int& y0, int& y1)
{
    if (slot < 0 || slot >= TextureSlotCount)
        return false;
    if (!PictureRows(slot, BackgroundBottom(), ScreenHeight, y0, y1)) {
        y0 = 0;
        y1 = frameHeight;
    }
    return y1 > y0;
}

void BackgroundQuad()
{
    const double bottom = BackgroundBottom();
    glBegin(GL_QUADS);
    glTexCoord2d(0, 0);
    glVertex2d(PlayLeft, bottom);
    glTexCoord2d(1, 0);
    glVertex2d(PlayRight, bottom);
    glTexCoord2d(1, 1);
    glVertex2d(PlayRight, ScreenHeight);
    glTexCoord2d(0, 1);
    glVertex2d(PlayLeft, ScreenHeight);
    glEnd();
}

bool BackgroundCached(int slot, int y0, int y1)
{
    const TBackgroundCache& c = backgroundCache;
    return c.Valid && c.Frame[0] == frameWidth && c.Frame[1] == frameHeight && c.Slot == slot &&
           c.Pictures == TexturesLoaded && c.Left == PlayLeft && c.Right == PlayRight && c.Top == ScreenHeight &&
           c.Bottom == BackgroundBottom() && c.Y0 == y0 && c.Y1 == y1;
}

// Draws the picture alone over cleared rows of the frame and keeps what it made, when what is
// kept no longer fits. Called before the sky, which with the side bars covers every pixel
// drawn here.
void CacheBackground(int slot)
{
    int y0 = 0, y1 = 0;
    if (!BatchedDrawing() || !BackgroundRows(slot, y0, y1) || BackgroundCached(slot, y0, y1))
        return;
    BeginDirectGL();
    const int rows = y1 - y0;
    std::vector<unsigned char> color(static_cast<size_t>(frameWidth) * rows * 4);
    std::vector<unsigned char> alpha(static_cast<size_t>(frameWidth) * rows);
    GLfloat clear[4] = {0, 0, 0, 0};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    glClearColor(0, 0, 0, 0);
    glScissor(0, y0, frameWidth, rows);
    glEnable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glColor4f(1, 1, 1, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    BindTexture(slot);
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            // The alpha, in the colour channels.
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
            glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE);
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE);
            glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_ALPHA);
            glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_TEXTURE);
            glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
        }
        glClear(GL_COLOR_BUFFER_BIT);
        BackgroundQuad();
        if (pass == 0)
            glReadPixels(0, y0, frameWidth, rows, GL_RGBA, GL_UNSIGNED_BYTE, color.data());
        else
            glReadPixels(0, y0, frameWidth, rows, GL_RED, GL_UNSIGNED_BYTE, alpha.data());
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    for (size_t i = 0; i < alpha.size(); ++i)
        color[i * 4 + 3] = alpha[i];
    TBackgroundCache& c = backgroundCache;
    FindSpans(color, frameWidth, y0, y1, c.Spans);

    BindKeptTexture(c.Texture, c.Width, c.Height, frameWidth, rows);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, frameWidth, rows, GL_RGBA, GL_UNSIGNED_BYTE, color.data());
    UnbindTexture();
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_LIGHTING);
    c.Frame[0] = frameWidth;
    c.Frame[1] = frameHeight;
    c.Slot = slot;
    c.Pictures = TexturesLoaded;
    c.Left = PlayLeft;
    c.Right = PlayRight;
    c.Top = ScreenHeight;
    c.Bottom = BackgroundBottom();
    c.Y0 = y0;
    c.Y1 = y1;
    c.Valid = true;
    EndDirectGL();
}
} // namespace

void InitGL(int clientWidth, int clientHeight)
{
    // A new context: whatever was kept belonged to the last one.
    still = TStillLayers{};
    backgroundCache = TBackgroundCache{};
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    // Everything is drawn at depth 0: later drawing always wins.
    glDepthFunc(GL_LEQUAL);
    glShadeModel(GL_SMOOTH);
    SetProjection(clientWidth, clientHeight);
}

void SetFixedGLState()
{
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glLineWidth(1.0f);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_NORMALIZE);
    glEnable(GL_COLOR_MATERIAL);
}

void RenderFrame(int clientWidth, int clientHeight)
{
    frameWidth = clientWidth;
    frameHeight = clientHeight;
    // Everything lies at depth 0 and the depth test always passes, so the batched path leaves
    // the depth buffer alone: the same picture for less filling.
    glClear(BatchedDrawing() ? GL_COLOR_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    DrawScene();
}

void DrawScene()
{
    BeginFrame();
    BeginBatch();
    const TSkyView sky = Sky();
    const bool stillLayers = BatchedDrawing() && (!FrameHooks.DrawRipples || (FrameHooks.AnyRipples && !FrameHooks.AnyRipples()));
    if (stillLayers && StillLayersKept(sky)) {
        DrawStillLayers(sky);
    } else {
        // While the still layers are kept the picture is not drawn again: nothing to keep.
        if (!stillLayers)
            CacheBackground(sky.Background);
        DrawSky();

        PushMatrix();
        ShiftToWorld();
        if (FrameHooks.DrawRipples)
            FrameHooks.DrawRipples();
        PopMatrix();

        DrawBackground();
        if (stillLayers)
            KeepStillLayers(sky);
    }

    PushMatrix();
    ShiftToWorld();
    if (FrameHooks.DrawFrogs)
        FrameHooks.DrawFrogs(0);
    DrawWaterBand();
    if (FrameHooks.DrawPads)
        FrameHooks.DrawPads();
    if (FrameHooks.DrawFrogs)
        FrameHooks.DrawFrogs(1);
    if (FrameHooks.DrawFlies)
        FrameHooks.DrawFlies();
    if (FrameHooks.DrawParticles)
        FrameHooks.DrawParticles();
    const bool running = GameRunning();
    if (running)
        DrawHUD();
    PopMatrix();

    if (!running && FrameHooks.MenuExists && FrameHooks.MenuExists() && FrameHooks.DrawMenu)
        FrameHooks.DrawMenu();
    DrawPointer();
    DrawSideBars();
    EndBatch();
}

void BeginFrame()
{
    SetProjection(frameWidth, frameHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, ScreenWidth, 0, ScreenHeight, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    // A directional light across the picture: with the default normal it leaves each colour's
    // R and G and scales B by 0.9, a faint warm cast.
    const GLfloat ambientModel[4] = {0, 0, 0, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambientModel);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    const GLfloat position[4] = {-100, 300, 0, 0};
    const GLfloat light[4] = {1.0f, 1.0f, 0.9f, 1.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glLightfv(GL_LIGHT0, GL_AMBIENT, light);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, light);
    glLightfv(GL_LIGHT0, GL_SPECULAR, light);
    glDisable(GL_FOG);
    glClearColor(0.5f, 0.6f, 0.8f, 0.0f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDepthMask(GL_TRUE);
    if (BatchedDrawing())
        glDisable(GL_DEPTH_TEST);
    else
        glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

void DrawSky()
{
    BeginDirectGL();
    const TSkyView sky = Sky();
    const double mid = ScreenHeight / 2.0;
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glBegin(GL_QUADS);
    Color(sky.Zenith);
    glVertex2d(PlayLeft, 0);
    glVertex2d(PlayRight, 0);
    Color(sky.Horizon);
    glVertex2d(PlayRight, mid);
    glVertex2d(PlayLeft, mid);

    glVertex2d(PlayLeft, mid);
    glVertex2d(PlayRight, mid);
    Color(sky.Zenith);
    glVertex2d(PlayRight, ScreenHeight);
    glVertex2d(PlayLeft, ScreenHeight);
    glEnd();
    EndDirectGL();
}

void DrawBackground()
{
    BeginDirectGL();
    const TSkyView sky = Sky();
    Color(sky.Tint);
    glEnable(GL_BLEND);
    int y0 = 0, y1 = 0;
    if (BatchedDrawing() && BackgroundRows(sky.Background, y0, y1) && BackgroundCached(sky.Background, y0, y1)) {
        // The kept texels, one per pixel, where they have some alpha: elsewhere blending would
        // leave the frame as it is.
        glBindTexture(GL_TEXTURE_2D, backgroundCache.Texture);
        glEnable(GL_TEXTURE_2D);
        const double sx = static_cast<double>(ScreenWidth) / frameWidth, sy = static_cast<double>(ScreenHeight) / frameHeight;
        const double tx = 1.0 / backgroundCache.Width, ty = 1.0 / backgroundCache.Height;
        const int ty0 = backgroundCache.Y0;
        glBegin(GL_QUADS);
        for (const TBackgroundCache::TRect& r : backgroundCache.Spans) {
            glTexCoord2d(r.X0 * tx, (r.Y0 - ty0) * ty);
            glVertex2d(r.X0 * sx, r.Y0 * sy);
            glTexCoord2d(r.X1 * tx, (r.Y0 - ty0) * ty);
            glVertex2d(r.X1 * sx, r.Y0 * sy);
            glTexCoord2d(r.X1 * tx, (r.Y1 - ty0) * ty);
            glVertex2d(r.X1 * sx, r.Y1 * sy);
            glTexCoord2d(r.X0 * tx, (r.Y1 - ty0) * ty);
            glVertex2d(r.X0 * sx, r.Y1 * sy);
        }
        glEnd();
    } else {
        BindTexture(sky.Background);
        // The batched path fills only the rows the picture can change.
        const bool scissor =
            BatchedDrawing() && PictureRows(sky.Background, BackgroundBottom(), ScreenHeight, y0, y1);
        if (scissor) {
            glScissor(0, y0, frameWidth, y1 - y0);
            glEnable(GL_SCISSOR_TEST);
        }
        BackgroundQuad();
        if (scissor)
            glDisable(GL_SCISSOR_TEST);
    }
    UnbindTexture();
    glDisable(GL_BLEND);
    EndDirectGL();
}

void DrawWaterBand()
{
    BeginDirectGL();
    const TSkyView sky = Sky();
    glEnable(GL_BLEND);
    glBegin(GL_QUADS);
    BandColor(sky, 70, 0.95);
    glVertex2d(0, 70);
    glVertex2d(ScreenWidth, 70);
    BandColor(sky, 80, 0.2);
    glVertex2d(ScreenWidth, 80);
    glVertex2d(0, 80);

    BandColor(sky, 0, 0.95);
    glVertex2d(0, 0);
    glVertex2d(ScreenWidth, 0);
    BandColor(sky, 70, 0.95);
    glVertex2d(ScreenWidth, 70);
    glVertex2d(0, 70);
    glEnd();
    glDisable(GL_BLEND);
    EndDirectGL();
}

void DrawHUD()
{
    const THudView hud = FrameHooks.Hud ? FrameHooks.Hud() : THudView{};
    EnableBlending();
    // The HUD is drawn in the world frame, whose x runs over the visible play area (0 to
    // PlayWidth): placed by the screen's width instead, it would slide under the right side
    // bar on wide windows.
    const int frogs = static_cast<int>(hud.Scores.size());
    const double spacing = static_cast<double>(PlayWidth) / (frogs + 1);
    for (int i = 0; i < frogs; ++i) {
        if (i < static_cast<int>(hud.Colors.size()))
            SetColor(hud.Colors[i]);
        PrintText(std::to_string(hud.Scores[i]), 1, (i + 1) * spacing, 20, 6);
    }
    if (hud.MessageTimer > 0) {
        const double opacity = hud.MessageTimer < 50 ? hud.MessageTimer / 50.0 : 1.0;
        const double top = (static_cast<double>(hud.Messages.size()) - 1) * 15 + ScreenHeight / 2.0;
        for (size_t j = 0; j < hud.Messages.size(); ++j) {
            const TColor4& c = hud.Messages[j].Color;
            SetColor(c.R, c.G, c.B, opacity);
            PrintText(hud.Messages[j].Text, 1, PlayWidth / 2.0, top - 30.0 * j, 7);
        }
    }
    if (hud.Goal == 1) {
        SetColor(1, 1, 1, 0.7);
        char text[48];
        std::snprintf(text, sizeof text, "FLIES LEFT: %d", hud.FliesLeft);
        PrintText(text, 2, PlayWidth - 6.0, ScreenHeight - 6, 5);
    }
    DisableBlending();
}

void DrawPointer()
{
    BeginDirectGL();
    glPushMatrix();
    glColor4d(0, 0, 0, 1);
    glLineWidth(1.0f);
    glBegin(GL_LINES);
    glVertex2d(PointerX - 20, PointerY);
    glVertex2d(PointerX + 20, PointerY);
    glVertex2d(PointerX, PointerY - 20);
    glVertex2d(PointerX, PointerY + 20);
    glEnd();
    glPopMatrix();
    EndDirectGL();
}

void DrawSideBars()
{
    BeginDirectGL();
    glColor4d(0, 0, 0, 1);
    glBegin(GL_QUADS);
    if (PlayLeft > 0) {
        glVertex2d(0, 0);
        glVertex2d(PlayLeft, 0);
        glVertex2d(PlayLeft, ScreenHeight);
        glVertex2d(0, ScreenHeight);
    }
    if (ScreenWidth > PlayRight) {
        glVertex2d(PlayRight, 0);
        glVertex2d(ScreenWidth, 0);
        glVertex2d(ScreenWidth, ScreenHeight);
        glVertex2d(PlayRight, ScreenHeight);
    }
    glEnd();
    EndDirectGL();
}
