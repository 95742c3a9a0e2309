// One world tick (pads, flies, frogs, particles, ripples) under the heaviest load the game
// makes: six pads, six hard computer frogs with their tongues out and fifteen flies.
// "budget_pct" is the share of one 16.7 ms frame at 60 ticks per second.
#include <benchmark/benchmark.h>

#include <chrono>

#include "audio/sounds.h"
#include "flow/game.h"
#include "flow/particles.h"
#include "flow/ripples.h"
#include "graphics/screen.h"
#include "world/flies.h"
#include "world/frogs.h"
#include "world/helpers.h"
#include "world/pads.h"

namespace {

constexpr size_t FlyCount = 15;
constexpr int FrogCount = 6;
constexpr double TickBudget = 1.0 / 60;

void BuildPond()
{
    Muchy.clear();
    Zaby.clear();
    Liscie.clear();
    Particles.clear();
    Ripples.clear();
    PlayWidth = 816;
    ScreenWidth = 816;
    if (!Gra)
        Gra = new TGra;
    Gra->Slots.assign(FrogCount, TFrogSlot{});
    for (TFrogSlot& s : Gra->Slots)
        s.AILevel = 2;
    Gra->FlySpeed = 2.0;
    Gra->FrogsCollision = true;
    Gra->LevelFinished = false;
    SeedRandom(77);
    for (int i = 0; i < 6; ++i)
        Liscie.push_back(TLisc::CreateRandom(50));
    SpreadPads();
    for (int i = 0; i < FrogCount; ++i) {
        Zaby.push_back(std::make_unique<TZaba>());
        TZaba& f = *Zaby.back();
        f.Number = i;
        const TLisc& pad = *Liscie[static_cast<size_t>(i)];
        f.X = pad.X;
        f.Y = WaterLine + f.Size / 2;
    }
    while (Muchy.size() < FlyCount)
        Muchy.push_back(TMucha::CreateRandom());
}

void BM_WorldTick(benchmark::State& state)
{
    BuildPond();
    int64_t ticks = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Keep the load at its heaviest: every tongue out, fifteen flies.
        for (auto& f : Zaby) {
            if (!f->TongueOut)
                f->ShootTongue(5.0 * f->Facing, 0.5);
        }
        while (Muchy.size() < FlyCount)
            Muchy.push_back(TMucha::CreateRandom());
        UpdatePads();
        UpdateFlies();
        UpdateFrogs();
        UpdateParticles();
        UpdateRipples();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++ticks;
    }
    state.counters["budget_pct"] = ticks ? seconds / static_cast<double>(ticks) / TickBudget * 100 : 0;
    state.counters["particles"] = static_cast<double>(Particles.size());
    state.counters["ripples"] = static_cast<double>(Ripples.size());
}
BENCHMARK(BM_WorldTick)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
