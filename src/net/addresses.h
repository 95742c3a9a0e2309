// This machine's addresses, as a host tells them to the player who wants to join.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The IPv4 addresses of the interfaces that are up, loopback left out (dotted).
std::vector<std::string> LocalAddresses();

// This machine's name, as discovery answers tell it ("" when unknown).
std::string MachineName();

// A network this machine is on: an interface's address and netmask (host order).
struct TSubnet {
    uint32_t Address = 0;
    uint32_t Mask = 0;
};

// The networks of the interfaces that are up, loopback (127.0.0.0/8) always among them; at
// most a few dozen.
std::vector<TSubnet> LocalSubnets();

// Whether `address` (host order) is on one of `subnets`: a machine that shares a network with
// this one, or this one.
bool OnSubnets(const std::vector<TSubnet>& subnets, uint32_t address);
