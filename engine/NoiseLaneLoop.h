#pragma once

// The voices' noise across voices, written once for every instruction set. Include only from a
// file built for one set (NoiseLanes.cpp, NoiseLanesAvx2.cpp), with the Build tag in an unnamed
// namespace there, so every instance stays inside the build it was made for.
//
// Each voice's noise is a serial recursion (its generator and two one-pole filters), so one voice
// leaves the vector units idle; across voices the recursions are independent. Here one vector
// holds one sample of eight voices (lanes), two vectors sixteen, and each lane computes what
// osc::noise computes for its voice (NoiseStep.h), so the bits agree.
#include "engine/NoiseStep.h"
#include "engine/OscBlock.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vn::noiseLanes::loops
{
constexpr int width = 8;
constexpr int maxGroups = 2; // sixteen voices per pass
typedef float V8 __attribute__ ((vector_size (32)));
typedef uint32_t U8 __attribute__ ((vector_size (32)));

/** Eight voices' states and levels; lanes without a voice stay silent (their generator at 0
    stays at 0, their gain is 0). */
struct Group
{
    U8 rng;
    V8 colour, low, colourCoef, lowCoef;
    V8 from, to, nextSample, length; // the level's ramp: sample s is nextSample + s samples into it
};

typedef float V4 __attribute__ ((vector_size (16)));

/** 4 x 4 transpose: row r of `in` (stride inStride floats) becomes column r of `out`, two
    shuffles a row in every build (measured: as quick as eight lanes' transpose with AVX2, which
    without AVX falls apart into single floats). */
[[gnu::always_inline]] inline void transpose4 (const float* in, int inStride, float* out, int outStride) noexcept
{
    V4 r[4];
    for (int i = 0; i < 4; ++i)
        std::memcpy (&r[i], in + i * inStride, sizeof (V4));
    const V4 t0 = __builtin_shufflevector (r[0], r[1], 0, 4, 1, 5);
    const V4 t1 = __builtin_shufflevector (r[0], r[1], 2, 6, 3, 7);
    const V4 t2 = __builtin_shufflevector (r[2], r[3], 0, 4, 1, 5);
    const V4 t3 = __builtin_shufflevector (r[2], r[3], 2, 6, 3, 7);
    const V4 o[4] = { __builtin_shufflevector (t0, t2, 0, 1, 4, 5), __builtin_shufflevector (t0, t2, 2, 3, 6, 7),
                      __builtin_shufflevector (t1, t3, 0, 1, 4, 5), __builtin_shufflevector (t1, t3, 2, 3, 6, 7) };
    for (int i = 0; i < 4; ++i)
        std::memcpy (out + i * outStride, &o[i], sizeof (V4));
}

/** The groups' noise at each sample's gain, one row of eight lanes per sample; the groups
    interleave, so their recursions overlap. */
template <class Build, bool ramps, int groups>
[[gnu::always_inline]] inline void runGroups (Group* gs, int len, float (*out)[osc::subBlock][width]) noexcept
{
    U8 x[(size_t) groups];
    V8 colour[(size_t) groups], low[(size_t) groups], gain[(size_t) groups], m[(size_t) groups];
    for (int g = 0; g < groups; ++g)
    {
        x[g] = gs[g].rng;
        colour[g] = gs[g].colour;
        low[g] = gs[g].low;
        gain[g] = gs[g].from * 0.5f;
        m[g] = gs[g].nextSample;
    }
    for (int s = 0; s < len; ++s)
        for (int g = 0; g < groups; ++g)
        {
            V8 n = noiseStep::next (x[g], colour[g], low[g], gs[g].colourCoef, gs[g].lowCoef);
            if constexpr (ramps)
            {
                n *= noiseStep::rampGain (gs[g].from, gs[g].to, m[g], gs[g].length);
                m[g] += 1.0f;
            }
            else
                n *= gain[g];
            std::memcpy (out[g][s], &n, sizeof (n));
        }
    for (int g = 0; g < groups; ++g)
    {
        gs[g].rng = x[g];
        gs[g].colour = colour[g];
        gs[g].low = low[g];
    }
}

/** Up to sixteen voices in one pass. */
template <class Build>
[[gnu::always_inline]] inline void runPass (const osc::NoiseVoice* voices, int count, int len) noexcept
{
    const int groups = (count + width - 1) / width;
    Group gs[maxGroups] = {};
    bool ramps = false;
    for (int i = 0; i < count; ++i)
    {
        const osc::NoiseVoice& v = voices[i];
        Group& g = gs[i / width];
        const int lane = i % width;
        g.rng[lane] = v.state->rng;
        g.colour[lane] = v.state->colourState;
        g.low[lane] = v.state->lowState;
        g.colourCoef[lane] = v.state->colourCoef;
        g.lowCoef[lane] = v.state->lowCoef;
        g.from[lane] = v.level.from;
        g.to[lane] = v.level.to;
        g.nextSample[lane] = (float) (v.level.done + 1);
        g.length[lane] = (float) v.level.length;
        ramps = ramps || v.level.moves();
    }
    for (int i = count; i < groups * width; ++i)
        gs[i / width].length[i % width] = 1.0f;

    alignas (32) float out[maxGroups][osc::subBlock][width];
    if (groups == 1)
        ramps ? runGroups<Build, true, 1> (gs, len, out) : runGroups<Build, false, 1> (gs, len, out);
    else
        ramps ? runGroups<Build, true, 2> (gs, len, out) : runGroups<Build, false, 2> (gs, len, out);

    for (int i = 0; i < count; ++i)
    {
        const Group& g = gs[i / width];
        const int lane = i % width;
        osc::Noise& st = *voices[i].state;
        st.rng = g.rng[lane];
        st.colourState = g.colour[lane];
        st.lowState = g.low[lane];
    }

    // Lanes back to each voice's samples, four samples of four voices at a time.
    alignas (32) float rows[maxGroups * width][osc::subBlock];
    const int whole = len / 4 * 4;
    for (int g = 0; g < groups; ++g)
    {
        for (int s = 0; s < whole; s += 4)
            for (int lane = 0; lane < width; lane += 4)
                transpose4 (&out[g][s][lane], width, &rows[g * width + lane][s], osc::subBlock);
        for (int lane = 0; lane < width; ++lane)
            for (int s = whole; s < len; ++s)
                rows[g * width + lane][s] = out[g][s][lane];
    }
    for (int i = 0; i < count; ++i)
    {
        float* outL = voices[i].outL;
        float* outR = voices[i].outR;
        const float* n = rows[i];
        for (int s = 0; s < len; ++s)
        {
            outL[s] += n[s];
            outR[s] += n[s];
        }
    }
}

/** The build's entry: every voice, sixteen at a time. */
template <class Build>
void run (const osc::NoiseVoice* voices, int count, int len) noexcept
{
    for (int first = 0; first < count; first += maxGroups * width)
        runPass<Build> (voices + first, std::min (count - first, maxGroups * width), len);
}
} // namespace vn::noiseLanes::loops
