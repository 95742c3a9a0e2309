// A small world for the game and sky tests: a settings store in a temporary folder, the sky,
// an 816-unit play field and a seeded generator. Every list and global is emptied afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/sounds.h"
#include "config/config.h"
#include "flow/game.h"
#include "flow/particles.h"
#include "flow/ripples.h"
#include "flow/sky.h"
#include "graphics/screen.h"
#include "world/flies.h"
#include "world/frogs.h"
#include "world/helpers.h"
#include "world/pads.h"

struct TSoundCall {
    int Id;
    bool Positioned;
    int Frequency;
};

class FlowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/qbflowXXXXXX";
        folder_ = mkdtemp(tmpl);
        Config = new TConfig("Quonbrel.cfg", folder_ + "/");
        Niebo = new TNiebo();
        ScreenWidth = 816;
        ScreenHeight = 480;
        PlayWidth = 816;
        SeedRandom(12345);
        SetSampleObserver([this](int id, bool positioned, int frequency, double, double, double) {
            Sounds_.push_back({id, positioned, frequency});
        });
    }

    void TearDown() override
    {
        SetSampleObserver(nullptr);
        ClearWorld();
        delete Gra;
        Gra = nullptr;
        delete Niebo;
        Niebo = nullptr;
        delete Config;
        Config = nullptr;
        std::filesystem::remove_all(folder_);
    }

    // A new game of `frogs` frogs starting at `level`.
    TGra& StartGame(int frogs, int level)
    {
        Config->SetInteger("Game", "StartingLevel", level);
        delete Gra;
        Gra = new TGra();
        Gra->NewGame(frogs);
        return *Gra;
    }

    std::string folder_;
    std::vector<TSoundCall> Sounds_;
};
