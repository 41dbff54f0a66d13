#pragma once

#include "engine/choices/WarpMode.h"

#include <cmath>
#include <cstdint>

// The phase warp of a wavetable chamber: the one law that the voices play (engine/OscBlock.cpp)
// and the editor's wavetable view draws.
namespace vn::osc
{
/** floor for values well inside the int32 range, branch-free (vectorises). */
inline float floorSmall (float x) noexcept
{
    const float t = (float) (int32_t) x;
    return t > x ? t - 1.0f : t;
}

/** Warp constants of one amount (0..1), derived once per sub-block. Always inlined: the builds
    for each instruction set use it (Kernels.h), and no copy of one may be emitted where the linker
    could hand it to another. */
struct WarpShape
{
    float a, bendPoint, bendLow, bendHigh, syncMul, quantSteps;

    [[gnu::always_inline]] explicit WarpShape (float amount) noexcept
        : a (amount),
          bendPoint (0.5f - 0.48f * amount),
          bendLow (0.5f / bendPoint),
          bendHigh (0.5f / (1.0f - bendPoint)),
          syncMul (7.0f * amount + 1.0f),
          quantSteps (std::exp2 ((1.0f - amount) * 9.0f + 1.0f))
    {
    }
};

/** The warped phase of ph in [0, 1): BEND moves the middle to bendPoint, MIRROR folds the cycle
    back at its middle, SYNC repeats it syncMul times, QUANT holds it on quantSteps steps. */
template <WarpMode mode>
inline float warp (float ph, const WarpShape& w) noexcept
{
    if constexpr (mode == warpBend)
        return ph < w.bendPoint ? ph * w.bendLow : 0.5f + (ph - w.bendPoint) * w.bendHigh;
    else if constexpr (mode == warpMirror)
    {
        const float m = ph < 0.5f ? ph + ph : 2.0f - (ph + ph);
        return ph + (0.999f * m - ph) * w.a;
    }
    else if constexpr (mode == warpSync)
    {
        const float u = ph * w.syncMul;
        return u - floorSmall (u);
    }
    else if constexpr (mode == warpQuantise)
        return floorSmall (ph * w.quantSteps) / w.quantSteps;
    else
        return ph;
}

/** The same warp for a mode chosen at run time, one phase at a time (the editor's curve). A
    number outside the list leaves the phase unwarped. */
inline float warpPhase (WarpMode mode, float amount, float ph) noexcept
{
    const WarpShape shape (amount);
    switch (mode)
    {
        case warpOff: return warp<warpOff> (ph, shape);
        case warpBend: return warp<warpBend> (ph, shape);
        case warpMirror: return warp<warpMirror> (ph, shape);
        case warpSync: return warp<warpSync> (ph, shape);
        case warpQuantise: return warp<warpQuantise> (ph, shape);
    }
    return ph;
}
} // namespace vn::osc
