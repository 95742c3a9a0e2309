// Message boxes with the captions, texts and buttons that the game and Konfig show.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class TMsgButtons { Ok, YesNo };
enum class TMsgIcon { None, Error, Exclamation, Information };
enum class TMsgResult { Ok, Yes, No };

// Shows a modal message box (SDL_ShowMessageBox); ownerWindow is an SDL_Window* or null.
TMsgResult ShowMessage(const std::string& caption, const std::string& text, TMsgButtons buttons,
                       TMsgIcon icon, void* ownerWindow = nullptr);

// How ShowMessage puts a box to SDL: the box's flags (SDL_MESSAGEBOX_*), its buttons in the
// order given to SDL (each with its SDL_MESSAGEBOX_BUTTON_* flags, the id SDL reports when it is
// pressed, its text and the answer it stands for), and the answer when no button was pressed.
struct TMsgButtonLayout {
    uint32_t Flags;
    int Id;
    const char* Text;
    TMsgResult Answer;
};
struct TMsgBoxLayout {
    uint32_t Flags;
    std::vector<TMsgButtonLayout> Buttons;
    TMsgResult Dismissed;
};
TMsgBoxLayout MessageBoxLayout(TMsgButtons buttons, TMsgIcon icon);
// The answer to a box from what SDL_ShowMessageBox reported: its return value and the id of the
// pressed button (negative when the box was closed without one).
TMsgResult MessageBoxAnswer(const TMsgBoxLayout& layout, int status, int pressedId);

// Tests replace the dialog with a handler that records the message and answers it.
using TMessageHandler = std::function<TMsgResult(const std::string& caption, const std::string& text,
                                                 TMsgButtons buttons, TMsgIcon icon)>;
void SetMessageHandler(TMessageHandler handler);
