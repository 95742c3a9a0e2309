// The page around the program in the browser build. On the desktop these do nothing.
#pragma once

// True in the browser build: a page can be closed or reloaded at any moment, without the
// program's own ending, so its settings are saved as they change.
bool SettingsSavedAsTheyChange();
// Hands the settings folder's files to the browser's lasting storage (IndexedDB) after a save.
void KeepSavedFiles();
