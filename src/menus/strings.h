// The menus' text tables. All upper case, in characters the bitmap font draws.
#pragma once

extern const char* const YesNo[2];        // indexed by a Boolean
extern const char* const ControlKinds[5]; // indexed by a frog's control value
extern const char* const Credits[18];     // pair k is lines 2k and 2k + 1
