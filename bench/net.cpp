// Network play figures, each printed with its goal beside it (not checked). Two sides play one
// minute of a game (two players, three hard computer frogs) over the simulated link on a
// virtual clock, each with its own pond:
// - the bytes each way per second (the messages' own, and with ENet's headers of about 12
//   bytes a datagram; goal at most 4 KB/s);
// - rollbacks per second and their mean and largest depth at 50, 100 and 150 ms round trip
//   with 5 % loss (and, at 100 ms, for each input delay);
// - each frame's cost on the host (the network's work and the tick, rollbacks included) against
//   the same scene played locally: the share of frames over 16.7 ms (goal: no more than locally);
// - the time a real ENet host on loopback takes to notice a joiner that vanished.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "config/config.h"
#include "flow/game.h"
#include "flow/rollback.h"
#include "flow/sky.h"
#include "flow/snapshot.h"
#include "flow/tick.h"
#include "graphics/screen.h"
#include "net/enet_transport.h"
#include "net/simlink.h"
#include "online/fingerprint.h"
#include "online/netplay.h"
#include "shell/shell.h"
#include "world/helpers.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double FrameMs = 1000.0 / 60.0;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

uint8_t Keys(int player, int64_t t)
{
    const int64_t p = player == 0 ? t % 230 : (t * 3 + 41) % 317;
    uint8_t k = 0;
    if (p < 20 || (p >= 120 && p < 126))
        k |= 8;
    if (p >= 60 && p < 80 + player * 11)
        k |= 4;
    if ((p >= 30 && p < 50) || p == 200)
        k |= 1;
    if ((p >= 90 && p < 93) || (p >= 160 && p < 161 + player))
        k |= 16;
    return k;
}

TNetSettings Settings()
{
    TNetSettings s;
    s.FrogCount = 5;
    const uint8_t controls[] = {0, 1, 4, 4, 4};
    for (int i = 0; i < 5; ++i)
        s.Frogs[i] = {controls[i], static_cast<uint8_t>(i)};
    s.StartingLevel = 1;
    s.WorldWidth = 640;
    return s;
}

void Build(const TNetStart& start)
{
    const TNetSettings& s = start.Settings;
    StoreNetSettings(*Config, s);
    // Each side's pond starts from a fresh sky, as a game does on its own machine.
    delete Niebo;
    Niebo = new TNiebo();
    SeedRandom(start.Seed);
    delete Gra;
    Gra = new TGra();
    Gra->NewGame(s.FrogCount);
}

struct TSide {
    TSide(TNetTransport& t, bool host, int delay) : Play(t, host, {"bench", 2, 1, 1}, delay) {}
    TNetPlay Play;
    TWorldRollbackGame Game;
    TWorldSnapshot Live;
    bool Built = false;
    std::vector<double> Frames; // ms of each frame's own work
};

void Frame(TSide& side, int64_t now)
{
    if (side.Built)
        LoadWorld(side.Live);
    const auto a = Clock::now();
    side.Play.Pump(now);
    for (const TNetNotice& n : side.Play.TakeNotices())
        if (n.Kind == TNetNotice::GameStarted) {
            Build(n.Start);
            side.Play.BeginGame(side.Game, n.Start);
            side.Built = true;
        }
    if (side.Play.GameRunning())
        side.Play.GameTick(Keys(side.Play.LocalPlayer(), side.Play.NextKeyTick()), false, now);
    side.Play.TakeEffects();
    if (side.Built)
        side.Frames.push_back(Ms(Clock::now() - a));
    if (side.Built)
        SaveWorld(side.Live);
}

struct TResult {
    double HostBytes = 0, JoinerBytes = 0, HostPackets = 0, JoinerPackets = 0; // per second
    double Rollbacks = 0, MeanDepth = 0;
    int64_t Largest = 0;
    double Over = 0, MeanFrame = 0, SlowestFrame = 0;
    double Slowed = 0;
};

TResult Play(int roundTripMs, int delay, double seconds)
{
    TSimLinkOptions o;
    o.DelayMs = roundTripMs / 2;
    o.JitterMs = 10;
    o.Loss = 0.05;
    o.Seed = static_cast<uint32_t>(roundTripMs + delay);
    TSimLink link(o);
    TSide host(link.Host(), true, delay), joiner(link.Joiner(), false, delay);
    link.Connect();
    int64_t frame = 0;
    auto step = [&] {
        link.Advance(frame++ % 3 == 2 ? 16 : 17);
        Frame(host, link.Now());
        Frame(joiner, link.Now());
    };
    while (!host.Play.Ready() || !joiner.Play.Ready())
        step();
    const TNetStart start = *host.Play.StartGame(7, Settings());
    Build(start);
    host.Play.BeginGame(host.Game, start);
    host.Built = true;
    SaveWorld(host.Live);
    const auto sentBefore = link.HostStats(), joinerBefore = link.JoinerStats();
    const int64_t frames = static_cast<int64_t>(seconds * 60);
    for (int64_t i = 0; i < frames; ++i)
        step();
    TResult r;
    if (!host.Play.GameRunning() || !joiner.Play.GameRunning())
        std::fprintf(stderr, "bench_net: the game ended early\n");
    r.HostBytes = static_cast<double>(link.HostStats().Bytes - sentBefore.Bytes) / seconds;
    r.JoinerBytes = static_cast<double>(link.JoinerStats().Bytes - joinerBefore.Bytes) / seconds;
    r.HostPackets = static_cast<double>(link.HostStats().Packets - sentBefore.Packets) / seconds;
    r.JoinerPackets = static_cast<double>(link.JoinerStats().Packets - joinerBefore.Packets) / seconds;
    const TNetPlayStats& s = host.Play.Stats();
    r.Rollbacks = static_cast<double>(s.Rollbacks) / seconds;
    r.MeanDepth = s.Rollbacks ? static_cast<double>(s.TicksReplayed) / static_cast<double>(s.Rollbacks) : 0;
    r.Largest = s.LongestRollback;
    r.Slowed = static_cast<double>(s.Slowed) / seconds;
    r.Over = static_cast<double>(std::count_if(host.Frames.begin(), host.Frames.end(),
                                               [](double ms) { return ms > FrameMs; })) /
             static_cast<double>(host.Frames.size());
    for (double ms : host.Frames)
        r.MeanFrame += ms;
    r.MeanFrame /= static_cast<double>(host.Frames.size());
    r.SlowestFrame = *std::max_element(host.Frames.begin(), host.Frames.end());
    return r;
}

// The same scene played locally: one tick a frame.
void Local(double seconds, double& over, double& mean, double& slowest)
{
    const TNetStart start{1, 7, Settings()};
    Build(start);
    std::vector<double> frames;
    for (int64_t t = 0; t < static_cast<int64_t>(seconds * 60); ++t) {
        const auto a = Clock::now();
        StepWorld(static_cast<uint16_t>(Keys(0, t) | (Keys(1, t) << 5)));
        frames.push_back(Ms(Clock::now() - a));
    }
    over = static_cast<double>(std::count_if(frames.begin(), frames.end(), [](double ms) { return ms > FrameMs; })) /
           static_cast<double>(frames.size());
    mean = 0;
    for (double ms : frames)
        mean += ms;
    mean /= static_cast<double>(frames.size());
    slowest = *std::max_element(frames.begin(), frames.end());
}

// A real ENet host on loopback, and a joiner that vanishes without a word.
double VanishedPeerMs()
{
    std::string error;
    TEnetOptions options;
    options.Bind = "127.0.0.1";
    options.TimeoutMs = NetPeerTimeoutMs; // as the game sets it
    auto host = TEnetTransport::Host(0, options, error);
    if (!host)
        return -1;
    auto joiner = TEnetTransport::Join("127.0.0.1", host->Port(), options, error);
    if (!joiner)
        return -1;
    TNetEvent e;
    const auto until = Clock::now() + std::chrono::seconds(5);
    while (!(host->Connected() && joiner->Connected()) && Clock::now() < until) {
        host->Poll(e);
        joiner->Poll(e);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    joiner.reset(); // gone: no goodbye
    const auto gone = Clock::now();
    while (Clock::now() - gone < std::chrono::seconds(15)) {
        while (host->Poll(e))
            if (e.Kind == TNetEventKind::Disconnected)
                return Ms(Clock::now() - gone);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
}

} // namespace

int main()
{
    Config = new TConfig("Quonbrel.cfg", "");
    StartUpHeadless(false);
    PlayWidth = 640;
    const double seconds = 60;
    double localOver = 0, localMean = 0, localSlowest = 0;
    Local(seconds, localOver, localMean, localSlowest);

    std::printf("One minute of a network game (two players, three hard frogs), 5 %% loss, 10 ms jitter:\n");
    for (int trip : {50, 100, 150}) {
        const TResult r = Play(trip, 1, seconds);
        std::printf("  %3d ms round trip: host sends %5.0f B/s (%4.0f with ENet's headers), joiner %5.0f B/s (%4.0f);"
                    " goal at most 4096 B/s each way\n",
                    trip, r.HostBytes, r.HostBytes + 12 * r.HostPackets, r.JoinerBytes,
                    r.JoinerBytes + 12 * r.JoinerPackets);
        std::printf("                     rollbacks %4.1f a second, %4.1f ticks deep on average, at most %lld;"
                    " %4.1f ticks a second given up to keep even\n",
                    r.Rollbacks, r.MeanDepth, static_cast<long long>(r.Largest), r.Slowed);
        std::printf("                     frames over 16.7 ms: %.2f%% (locally %.2f%%; goal: no more than locally);"
                    " mean frame %.3f ms (locally %.3f), slowest %.3f ms (locally %.3f)\n",
                    100 * r.Over, 100 * localOver, r.MeanFrame, localMean, r.SlowestFrame, localSlowest);
    }
    std::printf("Input delay at 100 ms round trip (the default is 1):\n");
    for (int delay = 0; delay <= 3; ++delay) {
        const TResult r = Play(100, delay, seconds);
        std::printf("  delay %d: rollbacks %4.1f a second, %4.1f ticks deep on average, at most %lld\n", delay,
                    r.Rollbacks, r.MeanDepth, static_cast<long long>(r.Largest));
    }
    const double vanished = VanishedPeerMs();
    std::printf("A vanished joiner is noticed by the host after %.0f ms (goal: within 5000 ms)\n", vanished);
    delete Gra;
    Gra = nullptr;
    delete Config;
    Config = nullptr;
    return 0;
}
