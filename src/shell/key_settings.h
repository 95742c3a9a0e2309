// The key bindings a player chose in Konfig, read into the game's key table at start-up.
#pragma once

class TConfig;

// Fills KeyBindings from the groups Keys0 (primary keys) and Keys1 (alternate keys), options
// Key0 to Key9 (Konfig's layout, one option per action). A missing option keeps the built-in
// key of its slot; a value no key can give (Konfig's -1 for "none", 0, anything else outside
// the keyboard's codes) leaves the slot without a key. Call after SetDefaultKeys.
void ApplyKeySettings(const TConfig& store);
