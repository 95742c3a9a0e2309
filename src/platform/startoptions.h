// The start-up options both programs share: --config FILE, and (for the game) --window and
// --fullscreen. Read before anything else, so that a wrong one ends the program before it
// opens a window or touches a settings file.
#pragma once

#include <string>
#include <vector>

#include "platform/cmdline.h"

class TConfig;

struct TStartOptions {
    std::string ConfigFile; // absolute; empty for the usual settings file
    int Fullscreen = -1;    // -1 as the settings say, 0 in a window, 1 full screen (this run only)
};

// --config FILE.
TCommandOption ConfigOption();
// --window and --fullscreen.
std::vector<TCommandOption> DisplayOptions();

// Takes the shared options out of a parsed line. False, with the reason in `error`, when they
// cannot be used: --window with --fullscreen, or a --config that names a folder, a file that
// cannot be read, or a path in a folder that does not exist. `currentFolder` resolves a
// relative --config (the programs later move to their own folder).
bool ReadStartOptions(const TCommandLine& line, const std::string& currentFolder, TStartOptions& options,
                      std::string& error);

// The user's settings folder (ending with the separator), where the usual settings file and
// the pads' gamecontrollerdb.txt live, whatever --config names.
std::string SettingsFolder(const std::string& base = "$User");

// The settings store of a program: the --config file when one was given, else the usual
// "Quonbrel.cfg" in the user's settings folder. Not loaded yet.
TConfig* NewSettingsStore(const TStartOptions& options, const std::string& base = "$User");

// The folder the program was started in, with no trailing separator ("" if unknown).
std::string StartFolder();
