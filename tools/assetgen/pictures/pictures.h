// The game's nine pictures, each painted by one function.
#pragma once

#include <map>
#include <string>

#include "common/tga.h"

namespace pic {

tga::Image DrawFont();       // font.tga: 8 x 16 glyph cells
tga::Image DrawIcons();      // ikonki.tga: 8 x 8 cells
tga::Image DrawRipple();     // ripple.tga: one ring
tga::Image DrawFrogSheet();  // zaba.tga: 4 x 4 cells
tga::Image DrawPad();        // lisc2.tga: one lily pad

// The game's icon, a frog on a lily pad, painted at size x size pixels; the settings program's
// icon adds a cog.
tga::Image DrawAppIcon(int size, bool settings = false);

enum class Season { Summer, Autumn, Winter, Spring };
tga::Image DrawBackground(Season season); // tlo*.tga

// A mock frame over every background, written as TGA files into outFolder, so the
// pictures can be judged together the way a player sees them.
void WritePreviews(const std::map<std::string, tga::Image>& pictures, const std::string& outFolder);

} // namespace pic
