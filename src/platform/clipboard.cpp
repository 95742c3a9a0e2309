#include "platform/clipboard.h"

#include <SDL.h>

std::string ClipboardText(size_t maxBytes)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return {};
    // An empty text when there is none (on X11, asking whether there is one asks for it too).
    char* text = SDL_GetClipboardText();
    if (text == nullptr)
        return {};
    size_t length = 0;
    while (length < maxBytes && text[length] != '\0')
        ++length;
    std::string out(text, length);
    SDL_free(text);
    return out;
}
