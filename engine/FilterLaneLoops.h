#pragma once

// The laned voice filters' loops, written once for every instruction set. Include only from a
// file built for one set (FilterLanes.cpp, FilterLanesAvx2.cpp), with the Build tag in an unnamed
// namespace there, so every instance stays inside the build it was made for.
//
// The voice filters are recursions: within one voice each sample waits for the previous one, so
// a single filter leaves the vector units idle. Across voices the recursions are independent;
// here one vector holds one sample of eight of them (lanes), and the loop steps all lanes at once
// through each type's kernel (FilterSteps.h), so every lane computes exactly what Filter::process
// computes for its filter and the results agree to the bit.
#include "engine/FilterLaneBlock.h"
#include "engine/FilterSteps.h"

#include <cstring>

namespace vn::filterLanes::loops
{
typedef float V8 __attribute__ ((vector_size (32))); // a float operand applies to every lane

template <class Build, typename Kernel, int groups>
[[gnu::always_inline]] inline void runGroups (Kernel* kernels, LaneBlock& block, int len) noexcept
{
    Kernel k[(size_t) groups];
    for (int g = 0; g < groups; ++g)
        k[g] = kernels[g];
    for (int s = 0; s < len; ++s)
        for (int g = 0; g < groups; ++g)
        {
            V8 x;
            std::memcpy (&x, &block.x[s][g * width], sizeof (x));
            const V8 y = k[g].step (x);
            std::memcpy (&block.x[s][g * width], &y, sizeof (y));
        }
    for (int g = 0; g < groups; ++g)
        kernels[g] = k[g];
}

template <class Build, typename Kernel>
void runLanes (Filter* const* filters, const LaneMap& map, LaneBlock& block, int len) noexcept
{
    Kernel kernels[maxGroups] = {};
    const int lanes = map.groups * width;
    for (int lane = 0; lane < lanes; ++lane)
        if (map.used (lane))
            kernels[lane / width].load (lane % width, *filters[map.voice (lane)], map.channel (lane));

    // Each group's recursion waits on its previous sample: the groups interleave to fill that wait.
    switch (map.groups)
    {
        case 1: runGroups<Build, Kernel, 1> (kernels, block, len); break;
        case 2: runGroups<Build, Kernel, 2> (kernels, block, len); break;
        case 3: runGroups<Build, Kernel, 3> (kernels, block, len); break;
        default: runGroups<Build, Kernel, maxGroups> (kernels, block, len); break;
    }

    for (int lane = 0; lane < lanes; ++lane)
        if (map.used (lane))
            kernels[lane / width].store (lane % width, *filters[map.voice (lane)], map.channel (lane));
}

/** Eight floats from or to memory without an alignment promise. One vector move each: copying
    through a V8 with memcpy in a loop, GCC moved 16 bytes at a time into the stack and read 32
    back, a store-forwarding stall on every row of every tile. */
typedef float V8u __attribute__ ((vector_size (32), aligned (4)));
[[gnu::always_inline]] inline V8 load8 (const float* p) noexcept { return *reinterpret_cast<const V8u*> (p); }
[[gnu::always_inline]] inline void store8 (float* p, V8 v) noexcept { *reinterpret_cast<V8u*> (p) = v; }

/** 8 x 8 transpose of eight vectors in place: r[i][j] becomes r[j][i]. */
[[gnu::always_inline]] inline void transpose8 (V8 (&r)[8]) noexcept
{
    V8 t[8], u[8];
    for (int i = 0; i < 4; ++i)
    {
        t[2 * i] = __builtin_shufflevector (r[2 * i], r[2 * i + 1], 0, 8, 1, 9, 4, 12, 5, 13);
        t[2 * i + 1] = __builtin_shufflevector (r[2 * i], r[2 * i + 1], 2, 10, 3, 11, 6, 14, 7, 15);
    }
    for (int i = 0; i < 2; ++i)
    {
        const V8 a = t[4 * i], b = t[4 * i + 1], c = t[4 * i + 2], d = t[4 * i + 3];
        u[4 * i] = __builtin_shufflevector (a, c, 0, 1, 8, 9, 4, 5, 12, 13);
        u[4 * i + 1] = __builtin_shufflevector (a, c, 2, 3, 10, 11, 6, 7, 14, 15);
        u[4 * i + 2] = __builtin_shufflevector (b, d, 0, 1, 8, 9, 4, 5, 12, 13);
        u[4 * i + 3] = __builtin_shufflevector (b, d, 2, 3, 10, 11, 6, 7, 14, 15);
    }
    for (int i = 0; i < 4; ++i)
    {
        r[i] = __builtin_shufflevector (u[i], u[4 + i], 0, 1, 2, 3, 8, 9, 10, 11);
        r[4 + i] = __builtin_shufflevector (u[i], u[4 + i], 4, 5, 6, 7, 12, 13, 14, 15);
    }
}

template <class Build>
void toLanes (const float* const* rows, LaneBlock& block, int groups, int len) noexcept
{
    for (int g = 0; g < groups; ++g)
    {
        const float* const* in = rows + g * width;
        for (int s = 0; s < len; s += width)
        {
            V8 r[8];
            for (int i = 0; i < 8; ++i)
                r[i] = load8 (in[i] + s);
            transpose8 (r);
            for (int i = 0; i < 8; ++i)
                store8 (&block.x[s + i][g * width], r[i]);
        }
    }
}

template <class Build>
void fromLanes (const LaneBlock& block, float* const* rows, int groups, int len) noexcept
{
    for (int g = 0; g < groups; ++g)
    {
        float* const* out = rows + g * width;
        for (int s = 0; s < len; s += width)
        {
            V8 r[8];
            for (int i = 0; i < 8; ++i)
                r[i] = load8 (&block.x[s + i][g * width]);
            transpose8 (r);
            for (int i = 0; i < 8; ++i)
                store8 (out[i] + s, r[i]);
        }
    }
}

/** The build's table: every type that has a kernel gets its loop, and runs in lanes where the
    build's tag says they pay off (Build::inLanes). */
template <class Build>
constexpr Kernels kernels() noexcept
{
    Kernels k { &toLanes<Build>, &fromLanes<Build>, {}, {} };
    for (int t = 0; t < numFilterTypes; ++t)
        filterSteps::forKernel<V8> ((FilterType) t, [&k, t] (auto kernel)
        {
            k.lanes[t] = &runLanes<Build, typename decltype (kernel)::type>;
            if (Build::inLanes ((FilterType) t))
                k.run[t] = k.lanes[t];
        });
    return k;
}
} // namespace vn::filterLanes::loops
