#include "platform/msgbox.h"

#include <SDL2/SDL.h>

#include <utility>

namespace {
TMessageHandler& Handler()
{
    static TMessageHandler handler;
    return handler;
}

uint32_t IconFlag(TMsgIcon icon)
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

TMsgBoxLayout MessageBoxLayout(TMsgButtons buttons, TMsgIcon icon)
{
    TMsgBoxLayout layout{IconFlag(icon), {}, TMsgResult::Ok};
    if (buttons == TMsgButtons::YesNo) {
        // SDL lists buttons right to left on some back ends; the ids decide the answer. Enter
        // says yes, Escape no, and a box closed otherwise counts as no.
        layout.Buttons = {
            {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, static_cast<int>(TMsgResult::Yes), "Yes", TMsgResult::Yes},
            {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, static_cast<int>(TMsgResult::No), "No", TMsgResult::No},
        };
        layout.Dismissed = TMsgResult::No;
    } else {
        layout.Buttons = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
                         static_cast<int>(TMsgResult::Ok), "OK", TMsgResult::Ok}};
    }
    return layout;
}

TMsgResult MessageBoxAnswer(const TMsgBoxLayout& layout, int status, int pressedId)
{
    // No dialog could be shown (no display at all), or it was closed without a button: the
    // answer of a dismissed box.
    if (status != 0)
        return layout.Dismissed;
    for (const TMsgButtonLayout& button : layout.Buttons)
        if (button.Id == pressedId)
            return button.Answer;
    return layout.Dismissed;
}

TMsgResult ShowMessage(const std::string& caption, const std::string& text, TMsgButtons buttons,
                       TMsgIcon icon, void* ownerWindow)
{
    if (Handler())
        return Handler()(caption, text, buttons, icon);

    const TMsgBoxLayout layout = MessageBoxLayout(buttons, icon);
    std::vector<SDL_MessageBoxButtonData> sdlButtons;
    for (const TMsgButtonLayout& button : layout.Buttons)
        sdlButtons.push_back({button.Flags, button.Id, button.Text});
    SDL_MessageBoxData data{};
    data.flags = layout.Flags;
    data.window = static_cast<SDL_Window*>(ownerWindow);
    data.title = caption.c_str();
    data.message = text.c_str();
    data.numbuttons = static_cast<int>(sdlButtons.size());
    data.buttons = sdlButtons.data();
    int pressed = -1;
    const int status = SDL_ShowMessageBox(&data, &pressed);
    return MessageBoxAnswer(layout, status, pressed);
}

void SetMessageHandler(TMessageHandler handler) { Handler() = std::move(handler); }
