// Drawing of Konfig's windows with Dear ImGui, pixel for pixel as the forms lay them out.
#pragma once

#include <string>

#include "konfig/konfig.h"

struct ImFont;

struct TKonfigFonts {
    ImFont* Regular = nullptr;    // Tahoma 11 of the forms
    ImFont* Bold = nullptr;       // bold Tahoma 11: column headers
    ImFont* KeyBold = nullptr;    // bold Tahoma 11 of the key buttons, narrower
    ImFont* ListBold = nullptr;   // bold Tahoma 12: the page list
    ImFont* Mono = nullptr;       // Courier New 11: the display-mode list
    ImFont* DialogBold = nullptr; // bold Tahoma 13: the capture dialog's text
};

constexpr int KonfigClientWidth = 592;
constexpr int KonfigClientHeight = 336;

// Loads free look-alikes of the forms' fonts from their installed paths; ImGui's own font
// stands in for any that is missing. Call before the renderer builds its font texture.
TKonfigFonts LoadKonfigFonts();
// A light theme in the manner of a desktop settings window.
void ApplyKonfigStyle();
// One frame of the main window and, while it is shown, the capture dialog over it.
void DrawKonfig(TfrmKonfig& form, TForm2& dialog, const TKonfigFonts& fonts);

// Windows-1250 bytes (the programs' texts) as UTF-8 for ImGui and SDL.
std::string Utf8FromCp1250(const std::string& text);
