/*
 * On Windows, checks whether the standard streams lead anywhere, points those that do not at the
 * parent's console, and adds a message box for errors that would go unseen; elsewhere the streams
 * are used as they are.
 */
#include "platform/console.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <iostream>

#ifdef _WIN32
#include <windows.h>

namespace {
bool Leads(DWORD which)
{
    const HANDLE h = GetStdHandle(which);
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
}
} // namespace

void UseStartingConsole()
{
    const bool out = Leads(STD_OUTPUT_HANDLE), err = Leads(STD_ERROR_HANDLE);
    if ((out && err) || !AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    // A stream that already leads somewhere is left alone; clear() drops the error state of
    // earlier failed writes.
    if (!out && std::freopen("CONOUT$", "w", stdout))
        std::cout.clear();
    if (!err && std::freopen("CONOUT$", "w", stderr))
        std::cerr.clear();
}

bool ErrorsAreSeen() { return Leads(STD_ERROR_HANDLE); }

#else

void UseStartingConsole() {}

bool ErrorsAreSeen() { return true; }

#endif

void ReportError(const std::string& caption, const std::string& text)
{
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
    if (!ErrorsAreSeen())
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), nullptr);
}
