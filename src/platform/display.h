// Opening the display both programs need before anything else.
#pragma once

#include <string>

// Starts SDL's video system on a real display. False, with SDL's reason in `reason`, when none
// can be opened, and also when SDL fell back to its offscreen driver without SDL_VIDEODRIVER
// asking for it: a game drawn where nobody sees it is no use.
bool OpenDisplay(std::string& reason);

// Gives a window (an SDL_Window*) its program's icon, a BMP picture in data/ of the data folder.
// False when the file cannot be read: the window then keeps the desktop's default icon.
bool SetProgramIcon(void* window, const char* fileName = "ikona.bmp");
