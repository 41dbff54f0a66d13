#pragma once

#include "PresetBuilder.h"

// One function per category. Each runs on a freshly reset and seeded builder and takes its draws
// strictly in the order written: every drawn value lands in a named local before it is used.
namespace vn::presetgen
{
void recipeInit (PB&);
void recipeBas (PB&);
void recipeSub (PB&);
void recipeSyra (PB&);
void recipeLead (PB&);
void recipeStab (PB&);
void recipePad (PB&);
void recipePlock (PB&);
void recipeKlang (PB&);
void recipeAtmo (PB&);
void recipeSekvens (PB&);
void recipePerk (PB&);
void recipeFx (PB&);
void recipeRost (PB&);

/** Matrix source and destination numbers the recipes route. */
namespace src
{
    constexpr int env2 = 1, env3 = 2, lfo1 = 3, lfo2 = 4, steps = 5, velocity = 6, modWheel = 8, random = 10;
}
namespace dst
{
    constexpr int aPos = 1, aTone = 2, aWarp = 4, bPos = 5, bLevel = 7, hubAmount = 9, noise = 12,
                  f1Cutoff = 13, f1Res = 14, pan = 18, volume = 19, drive = 17, unisonWidth = 22,
                  pitch = 23, chorus = 24, delay = 25, reverb = 26;
}
} // namespace vn::presetgen
