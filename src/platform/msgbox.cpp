#include "platform/msgbox.h"

#include <SDL2/SDL.h>

#include <utility>

namespace {
TMessageHandler& Handler()
{
    static TMessageHandler handler;
    return handler;
}

Uint32 IconFlag(TMsgIcon icon)
{
    switch (icon) {
    case TMsgIcon::Error:
        return SDL_MESSAGEBOX_ERROR;
    case TMsgIcon::Exclamation:
        return SDL_MESSAGEBOX_WARNING;
    case TMsgIcon::Information:
        return SDL_MESSAGEBOX_INFORMATION;
    case TMsgIcon::None:
        break;
    }
    return 0;
}
} // namespace

TMsgResult ShowMessage(const std::string& caption, const std::string& text, TMsgButtons buttons,
                       TMsgIcon icon, void* ownerWindow)
{
    if (Handler())
        return Handler()(caption, text, buttons, icon);

    SDL_MessageBoxButtonData okButton{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
                                      static_cast<int>(TMsgResult::Ok), "OK"};
    // SDL lists buttons right to left on some back ends; the ids decide the answer.
    SDL_MessageBoxButtonData yesNo[2] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, static_cast<int>(TMsgResult::Yes), "Yes"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, static_cast<int>(TMsgResult::No), "No"},
    };
    SDL_MessageBoxData data{};
    data.flags = IconFlag(icon);
    data.window = static_cast<SDL_Window*>(ownerWindow);
    data.title = caption.c_str();
    data.message = text.c_str();
    if (buttons == TMsgButtons::YesNo) {
        data.numbuttons = 2;
        data.buttons = yesNo;
    } else {
        data.numbuttons = 1;
        data.buttons = &okButton;
    }
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0 || pressed < 0) {
        // No dialog could be shown (no display at all): the closest answer to a dismissed box.
        return buttons == TMsgButtons::YesNo ? TMsgResult::No : TMsgResult::Ok;
    }
    return static_cast<TMsgResult>(pressed);
}

void SetMessageHandler(TMessageHandler handler) { Handler() = std::move(handler); }
