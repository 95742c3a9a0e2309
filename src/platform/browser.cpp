#include "platform/browser.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

bool SettingsSavedAsTheyChange() { return true; }

void KeepSavedFiles()
{
    // The page mounted the settings folder on IndexedDB before the program started; this
    // writes what changed there. It finishes on its own after the call returns.
    EM_ASM({
        FS.syncfs(false, function(err) {
            if (err)
                console.warn("qbgame: the settings could not be kept by the browser: " + err);
        });
    });
}
#else
bool SettingsSavedAsTheyChange() { return false; }

void KeepSavedFiles() {}
#endif
