// The settings file's save as both programs make it: tried again for a moment when it fails,
// and a save that still fails is told, never dropped in silence.
#pragma once

#include <string>

class TConfig;

enum class TSaveReport { ErrorAndBox, ErrorOnly };

// Saves `config` (SaveRetrying); when that fails, writes "program: cannot save the settings to
// <path>: <why>" to standard error and, unless ErrorOnly (a program with no window), shows it
// in an error box. False when the settings were not saved.
bool SaveSettingsOrSay(TConfig& config, const std::string& program, TSaveReport report = TSaveReport::ErrorAndBox);
