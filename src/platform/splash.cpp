#include "platform/splash.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "platform/window.h"

namespace {
struct TGlyph {
    char Ch;
    // Seven rows from the cap line to the baseline, then two below it for descenders.
    unsigned char Rows[SplashGlyphRows];
};

// Just the letters the splash writes, drawn as a clean block capital font.
constexpr TGlyph Glyphs[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}}, {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}}, {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}}, {'a', {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F}},
    {'d', {0x01, 0x01, 0x0D, 0x13, 0x11, 0x11, 0x0F}}, {'g', {0x00, 0x00, 0x0F, 0x11, 0x11, 0x11, 0x0F, 0x01, 0x0E}},
    {'i', {0x04, 0x00, 0x0C, 0x04, 0x04, 0x04, 0x0E}}, {'n', {0x00, 0x00, 0x16, 0x19, 0x11, 0x11, 0x11}},
    {'o', {0x00, 0x00, 0x0E, 0x11, 0x11, 0x11, 0x0E}},
};

constexpr unsigned char Blank[SplashGlyphRows] = {};

SDL_Renderer* R(void* r) { return static_cast<SDL_Renderer*>(r); }

// Width in pixels of text at the given scale: 5 columns and 1 column of spacing per character.
int TextWidth(const std::string& text, int scaleX) { return static_cast<int>(text.size()) * 6 * scaleX - scaleX; }

void DrawText(SDL_Renderer* r, const std::string& text, int x, int y, int scaleX, int scaleY)
{
    for (char c : text) {
        const unsigned char* rows = SplashGlyph(c);
        for (int row = 0; row < SplashGlyphRows; ++row)
            for (int col = 0; col < 5; ++col)
                if (rows[row] & (0x10 >> col)) {
                    SDL_Rect px{x + col * scaleX, y + row * scaleY, scaleX, scaleY};
                    SDL_RenderFillRect(r, &px);
                }
        x += 6 * scaleX;
    }
}
} // namespace

const unsigned char* SplashGlyph(char c)
{
    for (const TGlyph& g : Glyphs)
        if (g.Ch == c)
            return g.Rows;
    return Blank;
}

TSplashWindow::~TSplashWindow() { Close(); }

bool TSplashWindow::Open(const std::string& title, const std::string& info, int maxValue)
{
#ifdef __EMSCRIPTEN__
    // A page has one canvas, the game's: the page itself says it is loading.
    return false;
#endif
    if (!InitVideo())
        return false;
    title_ = title;
    info_ = info;
    maxValue_ = maxValue;
    progress_ = 0;
    // Top edge: half the screen less half the splash, both halves rounded toward zero.
    int y = SDL_WINDOWPOS_CENTERED;
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(0, &bounds) == 0)
        y = bounds.y + bounds.h / 2 - ClientHeight / 2;
    SDL_Window* w = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, y, ClientWidth, ClientHeight,
                                     SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR);
    if (!w)
        return false;
    // The software renderer keeps the splash clear of the main window's GL context.
    SDL_Renderer* r = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
    if (!r) {
        SDL_DestroyWindow(w);
        return false;
    }
    window_ = w;
    renderer_ = r;
    Repaint();
    return true;
}

void TSplashWindow::SetProgress(int progress)
{
    progress_ = std::clamp(progress, 0, maxValue_);
    Repaint();
}

void TSplashWindow::Repaint()
{
    if (!renderer_)
        return;
    SDL_Renderer* r = R(renderer_);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    // Lowered bevel: shadow along the top and left, light along the bottom and right.
    SDL_SetRenderDrawColor(r, 64, 64, 64, 255);
    SDL_RenderDrawLine(r, 0, 0, ClientWidth - 1, 0);
    SDL_RenderDrawLine(r, 0, 0, 0, ClientHeight - 1);
    SDL_SetRenderDrawColor(r, 160, 160, 160, 255);
    SDL_RenderDrawLine(r, 0, ClientHeight - 1, ClientWidth - 1, ClientHeight - 1);
    SDL_RenderDrawLine(r, ClientWidth - 1, 0, ClientWidth - 1, ClientHeight - 1);

    // Title centred in the 453 x 36 band at the top, bold (wide strokes).
    constexpr int TitleScaleX = 3, TitleScaleY = 3;
    SDL_SetRenderDrawColor(r, 255, 255, 255, 255);
    const int tw = TextWidth(title_, TitleScaleX);
    const int tx = 1 + (453 - tw) / 2, ty = 1 + (36 - 7 * TitleScaleY) / 2;
    // Struck twice, a pixel apart: a bold face.
    DrawText(r, title_, tx, ty, TitleScaleX, TitleScaleY);
    DrawText(r, title_, tx + 1, ty, TitleScaleX, TitleScaleY);

    // Gauge at (11, 38), 434 x 11.
    SDL_Rect gauge{11, 38, 434, 11};
    SDL_SetRenderDrawColor(r, 92, 92, 92, 255);
    SDL_RenderFillRect(r, &gauge);
    if (maxValue_ > 0 && progress_ > 0) {
        SDL_Rect bar{11, 38, gauge.w * progress_ / maxValue_, 11};
        SDL_SetRenderDrawColor(r, 211, 211, 211, 255);
        SDL_RenderFillRect(r, &bar);
    }

    SDL_SetRenderDrawColor(r, 255, 255, 255, 255);
    DrawText(r, info_, 11, 54, 1, 1);
    SDL_RenderPresent(r);
    PumpMessages();
}

void TSplashWindow::Close()
{
    if (renderer_)
        SDL_DestroyRenderer(R(renderer_));
    if (window_)
        SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
    renderer_ = window_ = nullptr;
}

bool TSplashWindow::Pixel(int x, int y, unsigned char rgb[3]) const
{
    if (!renderer_ || x < 0 || y < 0 || x >= ClientWidth || y >= ClientHeight)
        return false;
    SDL_Rect one{x, y, 1, 1};
    Uint8 px[4] = {};
    if (SDL_RenderReadPixels(R(renderer_), &one, SDL_PIXELFORMAT_RGBA32, px, 4) != 0)
        return false;
    rgb[0] = px[0];
    rgb[1] = px[1];
    rgb[2] = px[2];
    return true;
}
