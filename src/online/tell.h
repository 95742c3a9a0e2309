// What the network game tells on standard error, as "qbgame: ..." lines: a player without a
// window (and the tests) follow the game by them.
#pragma once

#include <string>

void Tell(const std::string& text);
