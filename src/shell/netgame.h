// The network game in the program: the connection made from the command line (--host,
// --join), the title's notices, the game built from the host's Start on both machines and run
// through the rollback session, the in-game menu on both sides, the effects, the recording and
// the ways it ends. The conversation itself is TNetPlay's (netplay.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "net/protocol.h"

struct TGameOptions;
class TConfig;
class TNetTransport;

// What two programs must share to play together: the version, the recording format, a hash
// of data/ and the state's hash after a fixed short game from a fixed seed.
TNetFingerprint MakeFingerprint();
// A hash of every file under `folder` (names and bytes), 0 when it cannot be read.
uint64_t DataFolderHash(const std::string& folder);
// The state's hash after a fixed short game of six frogs from a fixed seed. Runs on the
// current pond (Niebo must exist) and leaves it empty, with no game.
uint64_t TickFingerprintHash();

// Writes the host's game settings into a settings store as the game reads them when it starts:
// the number of frogs, each frog's control and colour, the starting level, frog collisions.
void StoreNetSettings(TConfig& store, const TNetSettings& settings);

// Opens the connection of --host or --join (after start-up, the title showing) and puts the
// network game's session in charge of the ticks; false with the reason when the port or the
// address cannot be used.
bool StartNetwork(const TGameOptions& options, std::string& error);
// The same over a connection made elsewhere (tests: one end of a simulated link), which must
// outlive StopNetwork; `host` says which side this is.
void StartNetworkOn(TNetTransport& transport, bool host, const TGameOptions& options, const TNetFingerprint& fingerprint);
// The clock the network game reads, in milliseconds (tests: a virtual one); null: the steady clock.
void SetNetClock(std::function<int64_t()> nowMs);
// Says goodbye, closes the connection and gives the ticks back to local play.
void StopNetwork();
// The program's exit code as networking sees it: 1 after the host never answered or refused.
int NetExitCode();
// A side without a window whose connection is over ends.
bool NetFinished();
