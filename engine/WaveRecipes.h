#pragma once

#include "engine/Rng.h"
#include "engine/choices/Wavetable.h"

namespace vn
{
/** One frame described by its harmonics: harmonic h is amp[h] * sin (2 pi h t + phase[h]); entry 0 stays 0. */
struct Harmonics
{
    static constexpr int maxHarmonic = 512;

    float amp[maxHarmonic + 1];
    float phase[maxHarmonic + 1];
};

/** Samples in the one-cycle buffer that time-domain recipes fill (sample i at t = i / 2048). */
constexpr int recipeCycleLength = 2048;

/** True for the tables (a Wavetable number) whose recipe draws one cycle in time rather than a set
    of harmonics. */
bool isTimeDomainTable (int table) noexcept;

/** Writes frame x (0..1) of a table (a Wavetable number, clamped to the list) into the zeroed
    `time` cycle (time-domain tables) or the zeroed `harmonics` (the others). Only the "RÖST" table
    draws from `rng`. */
void genFrame (int table, float x, float* time, Harmonics& harmonics, qs::Rng& rng);
} // namespace vn
