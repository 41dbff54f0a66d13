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
    voice, and so does each type the build in use runs faster per voice. No allocation. */
void process (Filter* const* filters, int count, float* const* left, float* const* right, int len) noexcept;

/** Both filters of `count` voices by the routing, as processFilterPair does for each voice, bit
    for bit: first[i] and second[i] on left[i] and right[i] in place. left2 and right2 are
    scratch of len samples per voice (filter 2's input when the routing is parallel). */
void processPair (Filter* const* first, Filter* const* second, int count, FilterRouting routing,
                  float* const* left, float* const* right, float* const* left2, float* const* right2, int len) noexcept;

/** The same through one build's loops given by hand (a benchmark weighing the build's choice of
    lanes against per voice); the two above use the build the kernel table holds. */
struct Kernels;
void process (const Kernels& kernels, Filter* const* filters, int count, float* const* left, float* const* right, int len) noexcept;
void processPair (const Kernels& kernels, Filter* const* first, Filter* const* second, int count, FilterRouting routing,
                  float* const* left, float* const* right, float* const* left2, float* const* right2, int len) noexcept;
} // namespace vn::filterLanes
