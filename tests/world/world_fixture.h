// A clean pond for each test: empty lists, a fresh game with the given slots, a fixed seed,
// an 816-unit field, and a record of the sounds asked for.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include <vector>

#include "audio/sounds.h"
#include "flow/game.h"
#include "flow/particles.h"
#include "flow/ripples.h"
#include "graphics/screen.h"
#include "platform/keyboard.h"
#include "world/control.h"
#include "world/flies.h"
#include "world/frogs.h"
#include "world/helpers.h"
#include "world/pads.h"

inline TFrogSlot HumanSlot(int player)
{
    TFrogSlot s;
    s.Human = true;
    s.PlayerNumber = player;
    return s;
}

inline TFrogSlot ComputerSlot(int level)
{
    TFrogSlot s;
    s.AILevel = level;
    return s;
}

class PondTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearLists();
        PlayWidth = 816;
        ScreenWidth = 816;
        Gra = new TGra;
        Gra->FrogsCollision = true;
        Gra->FlySpeed = 0.4;
        SeedRandom(12345);
        Sounds_.clear();
        SetSampleObserver([this](int id, bool, int frequency, double, double, double) {
            if (frequency >= 0)
                Sounds_.push_back(id);
        });
        SetDefaultKeys();
        Inp.UseInjectedState(true);
        Inp.ReleaseAllInjected();
        Inp.Update();
        Inp.Update();
    }

    void TearDown() override
    {
        SetSampleObserver(nullptr);
        ClearLists();
        delete Gra;
        Gra = nullptr;
        Inp.ReleaseAllInjected();
        Inp.Update();
        Inp.Update();
        Inp.UseInjectedState(false);
    }

    static void ClearLists()
    {
        Muchy.clear(); // flies first: their destructors visit the frogs
        Zaby.clear();
        Liscie.clear();
        Particles.clear();
        Ripples.clear();
    }

    // A pad that drifts nowhere, unless asked to.
    TLisc& AddPad(double x, double radius, double vx = 0)
    {
        Liscie.push_back(std::make_unique<TLisc>(x, WaterLine, vx, 0.0, radius));
        return *Liscie.back();
    }

    TZaba& AddFrog(double x, double y, const TFrogSlot& slot, int facing = 1)
    {
        Gra->Slots.push_back(slot);
        Zaby.push_back(std::make_unique<TZaba>(x, y, 15.0));
        TZaba& f = *Zaby.back();
        f.Number = static_cast<int32_t>(Gra->Slots.size()) - 1;
        f.Facing = facing;
        return f;
    }

    // A standing frog on a pad surface at x.
    TZaba& AddStandingFrog(double x, const TFrogSlot& slot, int facing = 1)
    {
        TZaba& f = AddFrog(x, WaterLine + 7.5, slot, facing);
        f.State = Standing;
        return f;
    }

    TMucha& AddFly(double x, double y, int points = 1)
    {
        Muchy.push_back(std::make_unique<TMucha>(points, x, y, 0.0, 0.0, 4.0));
        return *Muchy.back();
    }

    // Holds the given scan codes down for the next tick's read.
    static void HoldKeys(std::initializer_list<int> codes)
    {
        Inp.ReleaseAllInjected();
        for (int c : codes)
            Inp.SetInjectedKey(c, true);
        Inp.Update();
    }

    std::vector<int> Sounds_;
};
