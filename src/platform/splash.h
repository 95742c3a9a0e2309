// The loading splash: a borderless, always-on-top 455 x 75 window in the middle of the screen,
// black with a lowered bevel, the title, a gauge and a one-word status line.
#pragma once

#include <string>

class TSplashWindow {
public:
    TSplashWindow() = default;
    ~TSplashWindow();
    TSplashWindow(const TSplashWindow&) = delete;
    TSplashWindow& operator=(const TSplashWindow&) = delete;

    static constexpr int ClientWidth = 455;
    static constexpr int ClientHeight = 75;

    // Opens the window; false when there is no display (start-up then goes on without it).
    bool Open(const std::string& title, const std::string& info, int maxValue);
    // Progress is clamped to 0..maxValue; the splash is repainted at once.
    void SetProgress(int progress);
    int Progress() const { return progress_; }
    void Close();
    bool IsOpen() const { return window_ != nullptr; }

    void Repaint();
    // The splash's pixel at (x, y) as last painted: R, G, B. False when closed or outside.
    bool Pixel(int x, int y, unsigned char rgb[3]) const;

private:
    void* window_ = nullptr;
    void* renderer_ = nullptr;
    std::string title_, info_;
    int maxValue_ = 0;
    int progress_ = 0;
};

// Pixel mask of a character of the splash's small built-in font (5 columns x 9 rows: seven down
// to the baseline and two for descenders; bit 4 of each row the leftmost column); a blank mask
// for characters it lacks.
constexpr int SplashGlyphRows = 9;
const unsigned char* SplashGlyph(char c);
