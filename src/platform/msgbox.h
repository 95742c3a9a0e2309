// Message boxes with the captions, texts and buttons that the game and Konfig show.
#pragma once

#include <functional>
#include <string>

enum class TMsgButtons { Ok, YesNo };
enum class TMsgIcon { None, Error, Exclamation, Information };
enum class TMsgResult { Ok, Yes, No };

// Shows a modal message box (SDL_ShowMessageBox); ownerWindow is an SDL_Window* or null.
TMsgResult ShowMessage(const std::string& caption, const std::string& text, TMsgButtons buttons,
                       TMsgIcon icon, void* ownerWindow = nullptr);

// Tests replace the dialog with a handler that records the message and answers it.
using TMessageHandler = std::function<TMsgResult(const std::string& caption, const std::string& text,
                                                 TMsgButtons buttons, TMsgIcon icon)>;
void SetMessageHandler(TMessageHandler handler);
