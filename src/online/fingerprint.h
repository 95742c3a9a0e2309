// What two programs must share to play together: the version, the recording format, a hash of
// data/ and the state's hash after a fixed short game from a fixed seed.
#pragma once

#include <cstdint>
#include <string>

#include "net/protocol.h"

class TConfig;

TNetFingerprint MakeFingerprint();
// A hash of every file under `folder` (names and bytes), 0 when it cannot be read.
uint64_t DataFolderHash(const std::string& folder);
// The state's hash after a fixed short game of six frogs from a fixed seed. It is played on
// the pond (Niebo must exist) with the settings, hooks, game, effects and width of its own,
// which are the player's again afterwards; the pond's lists are left empty, with no game.
uint64_t TickFingerprintHash();

// Writes the host's game settings into a settings store as the game reads them when it starts:
// the number of frogs, each frog's control and colour, the starting level, frog collisions.
void StoreNetSettings(TConfig& store, const TNetSettings& settings);
