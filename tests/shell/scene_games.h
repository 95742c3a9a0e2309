// New games for the tests that look at a level's pictures (and for qbscenes, which draws them
// for the GL layer's comparison): the same ponds wherever they are drawn. The caller then
// runs ticks until the scene stands as it wants it.
#pragma once

#include "config/config.h"
#include "flow/game.h"
#include "flow/sky.h"

// A new game of six frogs at `level`, in the season's rain or snow, at midday.
inline void StartStormyGame(int level)
{
    Config->SetInteger("Game", "StartingLevel", level);
    delete Gra;
    Gra = new TGra();
    Gra->NewGame(6);
    Niebo->Weather = Niebo->Season == 2 ? 2 : 1;
    Niebo->Overcast = true;
    Niebo->SetupSeason();
    Niebo->SetMidday();
}

// A new game of two human frogs standing on their pads in fair weather, at midday: nothing
// moves on the water, but the sky changes colour every tick.
inline void StartCalmGame()
{
    Config->SetInteger("Game", "StartingLevel", 1);
    Config->SetInteger("Game", "Frog1_control", 0);
    Config->SetInteger("Game", "Frog2_control", 1);
    delete Gra;
    Gra = new TGra();
    Gra->NewGame(2);
    Niebo->Weather = 0;
    Niebo->Overcast = false;
    Niebo->SetupSeason();
    Niebo->SetMidday();
}
