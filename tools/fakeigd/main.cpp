// qbfakeigd ADDRESS PRESET [--multicast]
// A UPnP-IGD router for tests, honest or hostile as PRESET says (see fake_igd.h), serving HTTP
// on ADDRESS and answering discovery there, and with --multicast on SSDP's group too (port
// 1900, joined on ADDRESS's interface). Prints "fake router ready: discovery on PORT" once
// ready, then a line per request ("AddPortMapping 24750", "DeletePortMapping 24750", ...),
// until SIGINT or SIGTERM.
#include "fake_igd.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

namespace {

std::atomic<bool> Stop{false};

void OnSignal(int) { Stop = true; }

int Usage()
{
    std::string names;
    for (const std::string& n : FakeIgdPresetNames())
        names += " " + n;
    std::fprintf(stderr, "usage: qbfakeigd ADDRESS PRESET [--multicast]\npresets:%s\n", names.c_str());
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4)
        return Usage();
    TFakeIgdOptions options;
    options.Address = argv[1];
    if (!FakeIgdPreset(argv[2], options))
        return Usage();
    if (argc == 4) {
        if (std::string(argv[3]) != "--multicast")
            return Usage();
        options.Multicast = true;
    }
    TFakeIgd igd;
    std::string error;
    if (!igd.Start(options, error)) {
        std::fprintf(stderr, "qbfakeigd: %s\n", error.c_str());
        return 1;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::printf("fake router ready: discovery on %u\n", igd.DiscoveryPort());
    std::fflush(stdout);
    size_t printed = 0;
    while (!Stop) {
        const std::vector<std::string> log = igd.Log();
        for (; printed < log.size(); ++printed)
            std::printf("%s\n", log[printed].c_str());
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    igd.Stop();
    const std::vector<std::string> log = igd.Log();
    for (; printed < log.size(); ++printed)
        std::printf("%s\n", log[printed].c_str());
    if (igd.EndlessCut())
        std::printf("endless answer cut by the client after %llu bytes\n", static_cast<unsigned long long>(igd.EndlessBytes()));
    return 0;
}
