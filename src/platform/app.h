// The application object: asks the main window to close (as its close box does), which saves
// the settings and ends the program.
#pragma once

#include <functional>

void RequestMainWindowClose();
// The shell installs what closing means; tests install their own.
void SetCloseHandler(std::function<void()> handler);

// Makes the folder that holds the running program the current folder, so that the relative
// paths of data/ resolve beside it. False when it cannot be found.
bool MakeProgramFolderCurrent();
