// The application object: asks the main window to close (as its close box does), which saves
// the settings and ends the program.
#pragma once

#include <functional>
#include <string>

void RequestMainWindowClose();
// The shell installs what closing means; tests install their own.
void SetCloseHandler(std::function<void()> handler);

// The folder that holds data/: the running program's own folder in the build tree, the
// installed data folder (found relative to the program) in an installed tree. "" when the
// program's location is unknown.
std::string ProgramDataParent();
// Makes that folder the current folder, so that the relative paths of data/ resolve.
// False when it cannot be found.
bool MakeProgramFolderCurrent();
