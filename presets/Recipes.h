#pragma once

#include "PresetBuilder.h"
#include "engine/ModRouting.h"
#include "engine/choices/DriveShape.h"
#include "engine/choices/FilterRouting.h"
#include "engine/choices/VoiceMode.h"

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
} // namespace vn::presetgen
