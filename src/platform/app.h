// The application object: asks the main window to close (as its close box does), which saves
// the settings and ends the program.
#pragma once

#include <functional>

void RequestMainWindowClose();
// The shell installs what closing means; tests install their own.
void SetCloseHandler(std::function<void()> handler);
