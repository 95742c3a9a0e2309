/*
 * Copies SDL's modes for display 0 into plain structs, adjusting the colour depth.
 */
#include "platform/displaymodes.h"

#include <SDL.h>

std::vector<TDisplayMode> PrimaryDisplayModes()
{
    std::vector<TDisplayMode> modes;
    // An error gives a negative count, which skips the loop and returns an empty list.
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(0, i, &mode) != 0)
            break;
        int bits = SDL_BITSPERPIXEL(mode.format);
        // 24 colour bits stored in 4 bytes become 32; packed 3-byte pixels stay 24.
        if (bits == 24 && SDL_BYTESPERPIXEL(mode.format) == 4)
            bits = 32;
        modes.push_back({mode.w, mode.h, bits, mode.refresh_rate});
    }
    return modes;
}
