#include "menus/strings.h"

const char* const YesNo[2] = {"NO", "YES"};

const char* const ControlKinds[5] = {"PLAYER 1", "PLAYER 2", "COMPUTER EASY", "COMPUTER MEDIUM", "COMPUTER HARD"};

// The credits, in pairs of heading and name: the libraries the game is built on, and the
// music, sounds and pictures, which the game's own code composes and draws.
const char* const Credits[18] = {
    "", "",
    "A GAME BY", "HARROWMIL",
    "BUILT ON SDL, OPENGL, OPENAL SOFT,", "OGG VORBIS AND DEAR IMGUI",
    "MUSIC BY", "HARROWMIL, COMPOSED BY THE GAME'S OWN CODE",
    "SOUNDS FROM", "THE GAME'S OWN CODE, NO RECORDINGS",
    "GRAPHICS BY", "HARROWMIL, DRAWN BY THE GAME'S OWN CODE",
    "COPYRIGHT \xA9 2026", "HARROWMIL",
    "VISIT MY WEBSITE", "WWW.QUONBREL.EXAMPLE",
    "THIS GAME IS", "FREEWARE",
};
