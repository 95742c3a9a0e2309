// The frame, and the two pictures it keeps from one frame to the next while batching:
// - the still layers, sky and background as drawn, copied back pixel for pixel while nothing
//   moves on them (no ripple in view): the title, the menus, a level at night;
// - the background's texels as texturing alone makes them, drawn back one per pixel and tinted
//   and blended there, which spares filtering the picture again in a level, whose sky changes
//   every tick: they leave the sky's colours out of their key.
// One key covers both (frame size, screen width and left edge, pictures loaded, background,
// sky colours), and one rule renews them: a picture is kept only after the frame has drawn it
// the same two frames in a row, so a scene that changes every frame never pays for a copy.
// The copy is made inside GL, except on a software renderer, where reading the frame back
// through the CPU measured faster; the texels need their alpha on the CPU, so only a software
// renderer keeps them. A frame larger than the driver's largest texture, or a driver without
// textures of any size, keeps nothing and draws every layer.
#include "graphics/frame.h"

#include <GL/gl.h>
// Windows' gl.h stops at OpenGL 1.1; the texture combiner's names are in glext.h.
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    if (WorldLeft != 0)
        Translate(WorldLeft, 0);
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

// Everything a kept picture shows depends on: one key for both, so that neither can be kept
// past a change of any part of it.
struct TKeptKey {
    int FrameWidth = 0, FrameHeight = 0;
    int32_t ScreenWidth = 0;
    double PlayLeft = 0;
    double WorldLeft = 0;
    unsigned Pictures = 0; // TexturesLoaded
    int Background = -1;
    TColor4 Zenith, Horizon, Tint;

    // The background's texels are made before any tint: the key without the sky's colours.
    TKeptKey Untinted() const
    {
        TKeptKey k = *this;
        k.Zenith = k.Horizon = k.Tint = TColor4{};
        return k;
    }
};

bool operator==(const TKeptKey& a, const TKeptKey& b)
{
    return a.FrameWidth == b.FrameWidth && a.FrameHeight == b.FrameHeight && a.ScreenWidth == b.ScreenWidth &&
           a.PlayLeft == b.PlayLeft && a.WorldLeft == b.WorldLeft && a.Pictures == b.Pictures && a.Background == b.Background &&
           SameColor(a.Zenith, b.Zenith) && SameColor(a.Horizon, b.Horizon) && SameColor(a.Tint, b.Tint);
}

// Called after BeginFrame, which sets the screen's width for this frame.
TKeptKey KeyOf(const TSkyView& sky)
{
    return {frameWidth, frameHeight, ScreenWidth, PlayLeft, WorldLeft, TexturesLoaded, sky.Background, sky.Zenith, sky.Horizon,
            sky.Tint};
}

// A frame-sized texture and the key of what it holds.
struct TKeptPicture {
    GLuint Texture = 0;
    int Width = 0, Height = 0; // the texture's size
    bool Valid = false;
    TKeptKey Key;

    bool Holds(const TKeptKey& key) const { return Valid && Key == key; }
};

// Pixel rectangles that hold every texel with some alpha: only they can change the frame.
struct TRect {
    int X0, Y0, X1, Y1;
};

// What the frame keeps, and what it knows of the driver; both belong to one GL context.
struct TKept {
    TKeptPicture Still;  // sky and background as drawn
    TKeptPicture Texels; // the background picture alone, untinted, rows Y0..Y1 of the frame
    int Y0 = 0, Y1 = 0;
    std::vector<TRect> Spans;
    TKeptKey Last; // what the last frame drew
    bool LastDrawn = false;
    bool DriverKnown = false;
    bool Software = false;  // a renderer on the CPU
    int LargestTexture = 0; // GL_MAX_TEXTURE_SIZE
    bool AnySize = false;   // textures need not be powers of two
} kept;

TKeptCopy forcedCopy = TKeptCopy::ByRenderer;
int forcedLargest = 0;
bool forcedPowersOfTwo = false;
TFrameTransfers transfers;

bool Contains(const char* text, const char* part) { return text && std::strstr(text, part); }

void LearnDriver()
{
    if (kept.DriverKnown)
        return;
    kept.DriverKnown = true;
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    kept.Software = Contains(renderer, "llvmpipe") || Contains(renderer, "softpipe") ||
                    Contains(renderer, "Software Rasterizer") || Contains(renderer, "swrast");
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    kept.LargestTexture = largest;
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    kept.AnySize = (version && std::atoi(version) >= 2) || Contains(extensions, "GL_ARB_texture_non_power_of_two");
}

// Whether this frame may keep pictures at all: batched, and the frame fits one texture.
bool KeepingAllowed()
{
    if (!BatchedDrawing())
        return false;
    LearnDriver();
    const int largest = forcedLargest > 0 ? std::min(forcedLargest, kept.LargestTexture) : kept.LargestTexture;
    return kept.AnySize && !forcedPowersOfTwo && frameWidth <= largest && frameHeight <= largest;
}

bool ReadBack()
{
    if (forcedCopy != TKeptCopy::ByRenderer)
        return forcedCopy == TKeptCopy::ReadBack;
    LearnDriver();
    return kept.Software;
}

// A w x h texture that gives each pixel its own texel back (read nearest), bound; made again
// when its size changes.
void BindKeptTexture(TKeptPicture& picture, int w, int h)
{
    if (picture.Texture == 0)
        glGenTextures(1, &picture.Texture);
    glBindTexture(GL_TEXTURE_2D, picture.Texture);
    if (picture.Width == w && picture.Height == h)
        return;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    picture.Width = w;
    picture.Height = h;
}

void KeepStillLayers(const TKeptKey& key)
{
    BeginDirectGL();
    BindKeptTexture(kept.Still, frameWidth, frameHeight);
    if (ReadBack()) {
        // On a software renderer a read-back and a load cost less than a copy inside GL,
        // which makes the texture's own layout first.
        std::vector<unsigned char> px(static_cast<size_t>(frameWidth) * frameHeight * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, frameWidth, frameHeight, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, frameWidth, frameHeight, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        ++transfers.ReadBacks;
        ++transfers.Uploads;
    } else {
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, frameWidth, frameHeight);
        ++transfers.Copies;
    }
    kept.Still.Key = key;
    kept.Still.Valid = true;
    EndDirectGL();
}

// One texel per pixel, unlit and unblended: the kept pixels exactly. GL is left as drawing
// the sky and the background leaves it.
void DrawStillLayers(const TSkyView& sky)
{
    BeginDirectGL();
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glBindTexture(GL_TEXTURE_2D, kept.Still.Texture);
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

// Rectangles, in blocks of Block x Block pixels, over every pixel of `rgba` (rows y0..y1 of the
// frame) whose alpha is not 0; neighbouring blocks of a band are joined.
constexpr int Block = 8;

void FindSpans(const std::vector<unsigned char>& rgba, int width, int y0, int y1, std::vector<TRect>& spans)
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

// The background's texels as texturing alone makes them, unlit, untinted and unblended: drawn
// back one texel per pixel, tinted and blended there, they bring the same colours to the
// blending as the picture itself, without filtering it again. They are drawn in the frame
// itself, so that they fall exactly as the picture does, their colour once and their alpha
// once (the frame keeps no alpha), and read back: the alpha shows where the picture can change
// the frame at all. Called before the sky, which with the side bars covers every pixel drawn
// here.
void KeepBackgroundTexels(const TKeptKey& key)
{
    int y0 = 0, y1 = 0;
    if (!BackgroundRows(key.Background, y0, y1))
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
    BindTexture(key.Background);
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
        ++transfers.ReadBacks;
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    for (size_t i = 0; i < alpha.size(); ++i)
        color[i * 4 + 3] = alpha[i];
    FindSpans(color, frameWidth, y0, y1, kept.Spans);

    BindKeptTexture(kept.Texels, frameWidth, rows);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, frameWidth, rows, GL_RGBA, GL_UNSIGNED_BYTE, color.data());
    ++transfers.Uploads;
    UnbindTexture();
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_LIGHTING);
    kept.Y0 = y0;
    kept.Y1 = y1;
    kept.Texels.Key = key.Untinted();
    kept.Texels.Valid = true;
    EndDirectGL();
}
} // namespace

void ForceKeptCopy(TKeptCopy how)
{
    forcedCopy = how;
    kept.Still.Valid = kept.Texels.Valid = false;
}

void LimitKeptTextures(int largest, bool powersOfTwoOnly)
{
    forcedLargest = largest;
    forcedPowersOfTwo = powersOfTwoOnly;
    kept.Still.Valid = kept.Texels.Valid = false;
}

TFrameTransfers FrameTransfers() { return transfers; }

void InitGL(int clientWidth, int clientHeight)
{
    // A new context: whatever was kept belonged to the last one.
    kept = TKept{};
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
    const TKeptKey key = KeyOf(sky);
    // The rule for both kept pictures: made again only once the frame has drawn them the same
    // twice in a row, so that a sky changing every tick costs nothing.
    const bool standing = kept.LastDrawn && kept.Last == key;
    const bool pictureStanding = kept.LastDrawn && kept.Last.Untinted() == key.Untinted();
    kept.Last = key;
    kept.LastDrawn = true;
    const bool keeping = KeepingAllowed();
    const bool still = keeping && (!FrameHooks.DrawRipples || (FrameHooks.AnyRipples && !FrameHooks.AnyRipples()));
    if (still && kept.Still.Holds(key)) {
        DrawStillLayers(sky);
    } else {
        const bool keepStill = still && standing;
        // The texels need a read-back; they are not needed where the still layers are kept.
        if (keeping && !keepStill && pictureStanding && ReadBack() && !kept.Texels.Holds(key.Untinted()))
            KeepBackgroundTexels(key);
        DrawSky();

        PushMatrix();
        ShiftToWorld();
        if (FrameHooks.DrawRipples)
            FrameHooks.DrawRipples();
        PopMatrix();

        DrawBackground();
        if (keepStill)
            KeepStillLayers(key);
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
    if (FrameHooks.Notice) {
        const std::string notice = FrameHooks.Notice();
        if (!notice.empty()) {
            BeginOverlay(640, 360);
            EnableBlending();
            SetColor(1.0, 0.9, 0.3, 1);
            // The first line large; each line after it smaller, below.
            size_t start = 0;
            for (int line = 0; start <= notice.size(); ++line) {
                size_t end = notice.find('\n', start);
                if (end == std::string::npos)
                    end = notice.size();
                PrintText(notice.substr(start, end - start), 1, 320, line == 0 ? 180 : 150 - 20.0 * (line - 1),
                          line == 0 ? 8 : 5);
                start = end + 1;
            }
            DisableBlending();
            EndOverlay();
        }
    }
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
    if (KeepingAllowed() && kept.Texels.Holds(KeyOf(sky).Untinted())) {
        // The kept texels, one per pixel, where they have some alpha: elsewhere blending would
        // leave the frame as it is.
        glBindTexture(GL_TEXTURE_2D, kept.Texels.Texture);
        glEnable(GL_TEXTURE_2D);
        const double sx = static_cast<double>(ScreenWidth) / frameWidth, sy = static_cast<double>(ScreenHeight) / frameHeight;
        const double tx = 1.0 / kept.Texels.Width, ty = 1.0 / kept.Texels.Height;
        const int ty0 = kept.Y0;
        glBegin(GL_QUADS);
        for (const TRect& r : kept.Spans) {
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
    // Beside the world: beyond the play area on a wide screen, or beside a held world narrower
    // than the screen.
    const double worldRight = WorldLeft + PlayWidth;
    if (WorldLeft > 0) {
        glVertex2d(0, 0);
        glVertex2d(WorldLeft, 0);
        glVertex2d(WorldLeft, ScreenHeight);
        glVertex2d(0, ScreenHeight);
    }
    if (ScreenWidth > worldRight) {
        glVertex2d(worldRight, 0);
        glVertex2d(ScreenWidth, 0);
        glVertex2d(ScreenWidth, ScreenHeight);
        glVertex2d(worldRight, ScreenHeight);
    }
    glEnd();
    EndDirectGL();
}
