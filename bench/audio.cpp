// Start-up cost of the 34 effect samples and the cost of streaming the music, on OpenAL Soft's
// loopback device with the build's own data/ files.
#include "audio/oggplayer.h"
#include "audio/sounds.h"
#include "platform/sound_device.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>
#include "build_paths.h"

namespace {
constexpr int Rate = 44100;
constexpr int TickFrames = Rate / 60;

void EnterBuildFolder() { std::filesystem::current_path(std::filesystem::path(QB_DATA_DIR).parent_path()); }

void BM_OpenDevice(benchmark::State& state)
{
    SoundUseLoopback(Rate);
    for (auto _ : state) {
        std::string error;
        if (!SoundOpenDevice(error))
            state.SkipWithError(error.c_str());
        SoundCloseDevice();
    }
}
BENCHMARK(BM_OpenDevice)->Unit(benchmark::kMillisecond);

// The whole InitSound: device, 34 WAV files read and handed to OpenAL, the music player.
void BM_InitSound(benchmark::State& state)
{
    EnterBuildFolder();
    SoundUseLoopback(Rate);
    for (auto _ : state) {
        if (!InitSound())
            state.SkipWithError("InitSound failed: is data/ built?");
        ShutdownSound();
    }
}
BENCHMARK(BM_InitSound)->Unit(benchmark::kMillisecond);

// One process tick of menu music: the mixer renders 1/60 s and Tick refills the stream.
// "music_s_per_cpu_s" is how many seconds of music one second of CPU streams and mixes.
void BM_MusicTick(benchmark::State& state)
{
    EnterBuildFolder();
    SoundUseLoopback(Rate);
    if (!InitSound()) {
        state.SkipWithError("InitSound failed: is data/ built?");
        return;
    }
    OggPlayer->Add("data\\muzyka1.ogg");
    OggPlayer->Play();
    const bool mixToo = state.range(0) != 0;
    std::vector<float> out(TickFrames * 2);
    for (auto _ : state) {
        if (!mixToo)
            state.PauseTiming();
        SoundRenderLoopback(out.data(), TickFrames);
        if (!mixToo)
            state.ResumeTiming();
        OggPlayer->Tick();
    }
    state.counters["music_s_per_cpu_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / 60.0, benchmark::Counter::kIsRate);
    if (!OggPlayer->Playing)
        state.SkipWithError("the music stopped");
    ShutdownSound();
}
BENCHMARK(BM_MusicTick)->Arg(0)->Arg(1)->ArgName("with_mixing");
} // namespace

BENCHMARK_MAIN();
