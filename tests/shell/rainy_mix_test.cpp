// The loudest scene the game has: six hard computer frogs on an autumn level in the rain,
// with the ambience, mixed by OpenAL Soft's loopback device (float, no output limiter) one
// process tick at a time from the build's own sound files. The mix keeps a decibel of
// headroom without any limiter's help.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include <unistd.h>

#include "audio/sounds.h"
#include "config/config.h"
#include "flow/game.h"
#include "flow/sky.h"
#include "platform/keyboard.h"
#include "platform/sound_device.h"
#include "shell/shell.h"
#include "world/frogs.h"
#include "world/helpers.h"
#include "build_paths.h"

namespace {

constexpr int MixRate = 44100;
constexpr int TickFrames = MixRate / 60;

TEST(RainyMixTest, SixFrogsInTheRainPeakAtLeastOneDecibelBelowFullScale)
{
    const std::filesystem::path folder =
        std::filesystem::path(QB_BINARY_DIR) / ("rainy_mix_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    Config = new TConfig("Quonbrel.cfg", folder.string() + "/");
    for (int n = 1; n <= 6; ++n)
        Config->SetInteger("Game", ("Frog" + std::to_string(n) + "_control").c_str(), 4);
    Config->SetInteger("Game", "StartingLevel", 2); // autumn: rain one level in two
    Inp.UseInjectedState(true);
    SoundUseLoopback(MixRate);
    ASSERT_TRUE(StartUpHeadless(true));

    // The first seed that brings rain: the same level every run.
    for (uint64_t seed = 1; seed < 100; ++seed) {
        delete Gra;
        SeedRandom(seed);
        Gra = new TGra;
        Gra->NewGame(6);
        if (Niebo->Weather == 1)
            break;
    }
    ASSERT_EQ(Niebo->Weather, 1);
    ASSERT_EQ(Zaby.size(), 6u);

    // Forty seconds of the level.
    std::vector<float> mix(2 * TickFrames);
    float peak = 0;
    double energy = 0;
    long frames = 0;
    for (int tick = 0; tick < 60 * 40; ++tick) {
        ProcessTick();
        SoundRenderLoopback(mix.data(), TickFrames);
        for (float s : mix) {
            peak = std::max(peak, std::fabs(s));
            energy += double(s) * s;
        }
        frames += TickFrames;
    }
    const double peakDb = 20 * std::log10(std::max(peak, 1e-9f));
    const double rmsDb = 10 * std::log10(std::max(energy / double(2 * frames), 1e-18));
    std::printf("six frogs in the rain: peak %.2f dBFS, RMS %.1f dBFS\n", peakDb, rmsDb);
    EXPECT_GT(rmsDb, -40) << "the pond is all but silent";
    EXPECT_LE(peakDb, -1.0);

    delete Gra;
    Gra = nullptr;
    ClearWorld();
    ShutdownSound();
    SoundUseLoopback(0);
    Inp.UseInjectedState(false);
    delete Config;
    Config = nullptr;
    std::filesystem::remove_all(folder);
}

} // namespace
