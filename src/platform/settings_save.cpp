/*
 * Saves the settings and, when that fails, reports it on standard error before any box.
 */
#include "platform/settings_save.h"

#include "config/config.h"
#include "platform/browser.h"
#include "platform/msgbox.h"

#include <cstdio>

bool SaveSettingsOrSay(TConfig& config, const std::string& program, TSaveReport report)
{
    if (SaveRetrying(config)) {
        KeepSavedFiles();
        return true;
    }
    const std::string what = "cannot save the settings to " + config.Path() + ": " + config.SaveError();
    std::fprintf(stderr, "%s: %s\n", program.c_str(), what.c_str());
    // Flushed now because the box below blocks until it is dismissed.
    std::fflush(stderr);
    if (report == TSaveReport::ErrorAndBox)
        ShowMessage("Settings", what, TMsgButtons::Ok, TMsgIcon::Error);
    return false;
}
