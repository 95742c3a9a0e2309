/*
 * Starts the video system, turning down a display that nobody could see, and gives a window its
 * icon. The icon's path is built from the program's data folder, so it does not depend on the
 * current one.
 */
#include "platform/display.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>

#include "platform/app.h"
#include "platform/window.h"

bool OpenDisplay(std::string& reason)
{
    if (!InitVideo()) {
        reason = SDL_GetError();
        if (reason.empty())
            reason = "SDL could not start its video system";
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    // Offscreen drawing is accepted when the variable names it; strstr also finds the name within
    // a list of drivers.
    if (driver != nullptr && std::strcmp(driver, "offscreen") == 0 &&
        (asked == nullptr || std::strstr(asked, "offscreen") == nullptr)) {
        const char* display = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if ((display == nullptr || *display == '\0') && (wayland == nullptr || *wayland == '\0'))
            reason = "neither DISPLAY nor WAYLAND_DISPLAY is set";
        else
            reason = std::string("no X11 or Wayland display could be opened (DISPLAY=") + (display ? display : "") + ")";
        // Video did start in this case, so it is stopped again before failure is returned.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    return true;
}

bool SetProgramIcon(void* window, const char* fileName)
{
    if (window == nullptr)
        return false;
#ifdef _WIN32
    return true; // the window class carries the program's icon resource in every size
#else
    const std::string path = ProgramDataParent() + "/data/" + fileName;
    SDL_Surface* icon = SDL_LoadBMP(path.c_str());
    if (icon == nullptr)
        return false;
    SDL_SetWindowIcon(static_cast<SDL_Window*>(window), icon);
    // SDL keeps its own copy of the picture, so the surface can be freed here.
    SDL_FreeSurface(icon);
    return true;
#endif
}
