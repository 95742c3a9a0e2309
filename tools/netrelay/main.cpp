// qbnetrelay LISTEN_PORT TARGET_PORT [--delay MS] [--jitter MS] [--loss SHARE] [--seed N]
//            [--seconds S]
// Relays UDP between a client on loopback and 127.0.0.1:TARGET_PORT with the given delay (one
// way), jitter and loss, until SIGINT or SIGTERM, or for S seconds (default 600). With
// LISTEN_PORT 0 it picks a free port. Prints "relay listening on PORT" once ready.
#include "relay.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::atomic<bool> Stop{false};

void OnSignal(int) { Stop = true; }

bool Number(const char* text, double lo, double hi, double& out)
{
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end != text && *end == '\0' && out >= lo && out <= hi;
}

int Usage()
{
    std::fprintf(stderr, "usage: qbnetrelay LISTEN_PORT TARGET_PORT [--delay MS] [--jitter MS] [--loss SHARE] "
                         "[--seed N] [--seconds S]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    double listen = 0, target = 0, seconds = 600;
    TRelayOptions options;
    if (!Number(argv[1], 0, 65535, listen) || !Number(argv[2], 1, 65535, target))
        return Usage();
    for (int i = 3; i < argc; i += 2) {
        if (i + 1 >= argc)
            return Usage();
        double v = 0;
        const std::string name = argv[i];
        if (name == "--delay" && Number(argv[i + 1], 0, 10000, v))
            options.DelayMs = static_cast<int>(v);
        else if (name == "--jitter" && Number(argv[i + 1], 0, 10000, v))
            options.JitterMs = static_cast<int>(v);
        else if (name == "--loss" && Number(argv[i + 1], 0, 1, v))
            options.Loss = v;
        else if (name == "--seed" && Number(argv[i + 1], 0, 4294967295.0, v))
            options.Seed = static_cast<uint32_t>(v);
        else if (name == "--seconds" && Number(argv[i + 1], 0, 86400, v))
            seconds = v;
        else
            return Usage();
    }
    TUdpRelay relay;
    std::string error;
    if (!relay.Open(static_cast<uint16_t>(listen), static_cast<uint16_t>(target), options, error)) {
        std::fprintf(stderr, "qbnetrelay: %s\n", error.c_str());
        return 1;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::printf("relay listening on %u\n", relay.Port());
    std::fflush(stdout);
    relay.Run(Stop, seconds);
    const TRelayStats& s = relay.Stats();
    std::printf("relayed %llu and %llu datagrams, dropped %llu and %llu\n", static_cast<unsigned long long>(s.Forwarded[0]),
                static_cast<unsigned long long>(s.Forwarded[1]), static_cast<unsigned long long>(s.Dropped[0]),
                static_cast<unsigned long long>(s.Dropped[1]));
    return 0;
}
