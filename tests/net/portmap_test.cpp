// Port mapping against routers that lie, stall or never stop talking: a fake UPnP-IGD on
// loopback answers as each row says, and the real mapper must not crash, must have its result
// in time and stop soon however the router behaves, and must remove only the mapping it made.
#include "net/portmap.h"

#include "fake_igd.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <chrono>
#include <memory>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

constexpr uint16_t GamePort = 24750;
// Generous beside the goals (the result within 10 s, the end within 1 s), for a loaded machine.
constexpr double ResultWithinS = 10;
constexpr double StopWithinS = 2;

enum class TWhen { AfterResult, WhileStalled };

struct TRow {
    const char* Preset;
    TPortMapMethod Method;
    uint16_t ExternalPort;
    std::vector<uint16_t> Deleted; // what DeletePortMapping may name, in order
    TWhen Stop = TWhen::AfterResult;
};

TEST(PortMap, HostileRouters)
{
    using M = TPortMapMethod;
    const TRow rows[] = {
        {"honest", M::Upnp, GamePort, {GamePort}},
        {"chunked", M::Upnp, GamePort, {GamePort}},
        // The game's port is another machine's: the router picks another, and only that goes.
        {"taken", M::Upnp, GamePort + 1, {GamePort + 1}},
        // AddAnyPortMapping "succeeds" with no port, a word, a port out of range (99999, which
        // cut to 16 bits names another machine's 34463), or another machine's port.
        {"empty-port", M::None, 0, {}},
        {"text-port", M::None, 0, {}},
        {"port-99999", M::None, 0, {}},
        {"others-port", M::None, 0, {}},
        {"dribble", M::None, 0, {}},
        {"endless", M::None, 0, {}},
        {"endless-description", M::None, 0, {}},
        {"silent", M::None, 0, {}, TWhen::WhileStalled},
        {"dribble", M::None, 0, {}, TWhen::WhileStalled},
        // Mapped, then the renewal hangs: stopping still removes the mapping.
        {"dribble-renewal", M::Upnp, GamePort, {GamePort}, TWhen::WhileStalled},
        // The removal's answer hangs: it was asked for, and the end does not wait for it.
        {"dribble-delete", M::Upnp, GamePort, {GamePort}},
        // A discovery answer naming another machine: that machine is never asked anything.
        {"elsewhere", M::None, 0, {}},
    };
    struct TRun {
        const TRow* Row = nullptr;
        std::unique_ptr<TFakeIgd> Igd;
        std::unique_ptr<TPortMapper> Mapper;
        Clock::time_point Start;
        bool Over = false;
        double ResultS = 0;
        TPortMapState Result;
    };
    std::vector<TRun> runs;
    for (const TRow& row : rows) {
        TFakeIgdOptions igdOptions;
        ASSERT_TRUE(FakeIgdPreset(row.Preset, igdOptions)) << row.Preset;
        TRun run;
        run.Row = &row;
        run.Igd = std::make_unique<TFakeIgd>();
        std::string error;
        ASSERT_TRUE(run.Igd->Start(igdOptions, error)) << row.Preset << ": " << error;
        TPortMapOptions options;
        in_addr where{};
        inet_pton(AF_INET, igdOptions.DiscoveryFrom.empty() ? "127.0.0.1" : igdOptions.DiscoveryFrom.c_str(), &where);
        options.DiscoveryAddress = ntohl(where.s_addr);
        options.DiscoveryPort = run.Igd->DiscoveryPort();
        options.TryNatPmp = false; // it would ask the machine's real gateway
        options.LeaseSeconds = 2;  // renewed after a second
        run.Start = Clock::now();
        run.Mapper = std::make_unique<TPortMapper>(GamePort, options);
        runs.push_back(std::move(run));
    }
    // All rows at once; each is stopped as soon as it is where its row stops it.
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    for (size_t over = 0; over < runs.size() && Clock::now() < deadline;) {
        for (TRun& run : runs) {
            const TPortMapState state = run.Mapper->State();
            if (run.Over || !(run.Row->Stop == TWhen::AfterResult ? state.Done : run.Igd->Stalling()))
                continue;
            SCOPED_TRACE(std::string(run.Row->Preset) + (run.Row->Stop == TWhen::WhileStalled ? ", stalled" : ""));
            run.Over = true;
            ++over;
            run.Result = state;
            run.ResultS = Seconds(Clock::now() - run.Start);
            if (run.Row->Stop == TWhen::WhileStalled && run.Row->Method != M::None) {
                EXPECT_TRUE(state.Done); // the stalled exchange is the renewal
            }
            const auto stopping = Clock::now();
            run.Mapper->Stop();
            const double stopS = Seconds(Clock::now() - stopping);
            std::printf("%-20s %-10s result after %.2f s, stopped in %.3f s, %.1f MB sent by the router\n",
                        run.Row->Preset, run.Row->Stop == TWhen::WhileStalled ? "(stalled)" : "", run.ResultS, stopS,
                        static_cast<double>(run.Igd->EndlessBytes()) / (1 << 20));
            EXPECT_LT(stopS, StopWithinS);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (TRun& run : runs) {
        const TRow& row = *run.Row;
        SCOPED_TRACE(std::string(row.Preset) + (row.Stop == TWhen::WhileStalled ? ", stalled" : ""));
        ASSERT_TRUE(run.Over) << "the mapper never came to a result, or the router never stalled";
        EXPECT_LT(run.ResultS, ResultWithinS);
        if (row.Stop == TWhen::AfterResult) {
            EXPECT_EQ(run.Result.Method, row.Method);
            EXPECT_EQ(run.Result.ExternalPort, row.ExternalPort);
            if (row.Method == M::Upnp) {
                EXPECT_EQ(run.Result.ExternalAddress, 0x0B162163u); // 11.22.33.99
            } else {
                EXPECT_FALSE(run.Result.Note.empty());
            }
        }
        EXPECT_EQ(run.Mapper->State().Method, M::None); // stopped: nothing held
        run.Igd->Stop();
        EXPECT_EQ(run.Igd->Deleted(), row.Deleted);
        // Other machines' mappings stay; this one's are gone.
        TFakeIgdOptions initial;
        FakeIgdPreset(row.Preset, initial);
        EXPECT_EQ(run.Igd->Mappings().size(), initial.Mappings.size());
        for (const auto& [port, mapping] : run.Igd->Mappings())
            EXPECT_NE(mapping.Client, "127.0.0.1") << "left mapped: " << port;
        if (std::string(row.Preset).rfind("endless", 0) == 0) {
            EXPECT_TRUE(run.Igd->EndlessCut()) << "the endless answer was read on";
            // What the router got through before it was cut off: the answer's cap and what the
            // sockets' buffers hold (well under a MB here), where a reader without a cap takes
            // tens of MB before its deadline.
            EXPECT_LT(run.Igd->EndlessBytes(), 16u << 20);
        }
        if (std::string(row.Preset) == "elsewhere") {
            EXPECT_TRUE(run.Igd->Requests().empty()) << "a machine that did not answer discovery was asked";
        }
    }
}

} // namespace
