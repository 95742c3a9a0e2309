// Draws Konfig's windows with Dear ImGui, each control at the position and size in pixels
// that TfrmKonfig and TForm2 hold for it.
#pragma once

#include <string>

#include "konfig/konfig.h"

struct ImFont;

struct TKonfigFonts {
    ImFont* Regular = nullptr;    // DejaVu Sans 13: labels, buttons, lists
    ImFont* Bold = nullptr;       // DejaVu Sans Bold 13: column headers
    ImFont* KeyBold = nullptr;    // DejaVu Sans Condensed Bold 13: key buttons ("Arrow Right" fits 80 px)
    ImFont* ListBold = nullptr;   // DejaVu Sans Bold 14: the page list
    ImFont* Mono = nullptr;       // Liberation Mono 14: the display-mode list, in columns
    ImFont* DialogBold = nullptr; // DejaVu Sans Bold 15: the capture dialog's text
};

constexpr int KonfigClientWidth = 592;
constexpr int KonfigClientHeight = 336;

// Loads DejaVu Sans (regular, bold, condensed bold) and Liberation Mono from fonts/ beside
// data/ or from their Debian paths; ImGui's own font stands in for any that is missing. Call
// before the renderer builds its font texture.
TKonfigFonts LoadKonfigFonts();
// A light theme in the manner of a desktop settings window.
void ApplyKonfigStyle();
// One frame of the main window and, while it is shown, the capture dialog over it.
void DrawKonfig(TfrmKonfig& form, TForm2& dialog, const TKonfigFonts& fonts);

// Windows-1250 bytes (the programs' texts) as UTF-8 for ImGui and SDL.
std::string Utf8FromCp1250(const std::string& text);
