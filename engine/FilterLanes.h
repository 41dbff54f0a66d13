#pragma once

#include "engine/Filter.h"

namespace vn::filterLanes
{
constexpr int maxVoices = 16;
constexpr int maxSamples = 32; // one control sub-block

/** Runs filters[i] over left[i] and right[i] (len samples, at most maxSamples, in place) for
    `count` voices at once: each voice's two channels become two lanes, and eight lanes run
    side by side in one vector, every lane doing the same operations in the same order as
    Filter::process does for its filter, so the output is bit for bit the same. Voices are
    grouped by their filter's type; the comb, whose delay line a vector cannot share, runs per
    voice. No allocation. */
void process (Filter* const* filters, int count, float* const* left, float* const* right, int len) noexcept;
} // namespace vn::filterLanes
