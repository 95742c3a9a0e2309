// This machine's addresses, as a host tells them to the player who wants to join.
#pragma once

#include <string>
#include <vector>

// The IPv4 addresses of the interfaces that are up, loopback left out (dotted).
std::vector<std::string> LocalAddresses();

// This machine's name, as discovery answers tell it ("" when unknown).
std::string MachineName();
