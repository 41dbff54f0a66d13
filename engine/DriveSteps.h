#pragma once

#include "engine/Filter.h"
#include "engine/LaneValue.h"
#include "engine/choices/DriveShape.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

// Each drive shape's arithmetic, written once over its value type: a float carries one sample, a
// vector several samples of one channel in its lanes. Every branch is a select, so a lane runs
// exactly the float expression and every build gives the same bits (the engine is built without
// fused multiply-adds). The constants of a block are set up once, in the portable code
// (Drive.cpp), so every build starts from the same bits of sqrt and exp2 too.
//
// Everything here is always inlined, so no copy built for one instruction set is ever emitted
// where the linker could hand it to code built for another.
namespace vn::driveSteps
{
/** The integer vector (or int32_t) of as many lanes as T. */
template <typename T>
struct IntLanes
{
    typedef int32_t type __attribute__ ((vector_size (sizeof (T))));
};
template <>
struct IntLanes<float>
{
    using type = int32_t;
};
template <typename T>
using Int = typename IntLanes<T>::type;

/** |v|: the sign bit cleared, as std::fabs does (also for -0 and NaN). */
template <typename T>
[[gnu::always_inline]] inline T magnitude (T v) noexcept
{
    Int<T> bits;
    std::memcpy (&bits, &v, sizeof (v));
    bits &= 0x7fffffff;
    std::memcpy (&v, &bits, sizeof (v));
    return v;
}

/** |x| with v's sign, as std::copysign (x, v) for x >= 0. */
template <typename T>
[[gnu::always_inline]] inline T withSignOf (T v, float x) noexcept
{
    Int<T> bits, xBits;
    std::memcpy (&bits, &v, sizeof (v));
    const T xs = lanes::splat<T> (x);
    std::memcpy (&xBits, &xs, sizeof (xs));
    bits = (bits & (int32_t) 0x80000000) | xBits;
    std::memcpy (&v, &bits, sizeof (v));
    return v;
}

/** v truncated towards zero (exact for |v| below 2^23, the only values it is given). */
template <typename T>
[[gnu::always_inline]] inline T truncated (T v) noexcept
{
    if constexpr (std::is_same_v<T, float>)
        return (float) (int32_t) v;
    else
        return __builtin_convertvector (__builtin_convertvector (v, Int<T>), T);
}

/** Nearest integer, halfway cases away from zero; exact for |v| below 2^23 and branch-free
    (the fraction v - trunc(v) is exact, so the half test is too). */
template <typename T>
[[gnu::always_inline]] inline T roundHalfAway (T v) noexcept
{
    const T t = truncated (v);
    const T frac = v - t;
    const T zero = lanes::splat<T> (0.0f), one = lanes::splat<T> (1.0f);
    return t + (frac >= 0.5f ? one : zero) - (frac <= -0.5f ? one : zero);
}

/** "RÖR": asymmetric soft clip, level kept roughly constant over the amount. */
struct Tube
{
    float g, bias, root;

    template <typename T>
    [[gnu::always_inline]] inline T operator() (T y) const noexcept
    {
        return saturate (y * g + bias) / root * 1.3f;
    }
};

/** "VIK": up to four reflections at +-1. */
struct Fold
{
    float g;

    template <typename T>
    [[gnu::always_inline]] inline T operator() (T y) const noexcept
    {
        T z = y * g;
        for (int k = 0; k < 4; ++k) // an in-range value passes every step unchanged
        {
            // Above 1, 2 - z; below -1, -2 - z: the edge carries z's sign.
            const T edge = withSignOf (z, 2.0f);
            z = magnitude (z) > 1.0f ? edge - z : z;
        }
        return z * 0.8f;
    }
};

/** "KROSS": saturate, then quantise to steps of 1 / N. */
struct Crush
{
    float g, steps;

    template <typename T>
    [[gnu::always_inline]] inline T operator() (T y) const noexcept
    {
        return roundHalfAway (saturate (y * g) * steps) / steps;
    }
};

/** "LIKRIKT": blend towards 2|y| - 0.5. */
struct Rectify
{
    float a;

    template <typename T>
    [[gnu::always_inline]] inline T operator() (T y) const noexcept
    {
        return y + (2.0f * magnitude (y) - 0.5f - y) * a;
    }
};

/** One block's shape and its constants. */
struct Setting
{
    DriveShape shape = DriveShape::off;
    Tube tube {};
    Fold fold {};
    Crush crush {};
    Rectify rectify {};
};

/** The shape's constants at the amount a in (0, 1] (Drive.cpp). */
Setting settingAt (DriveShape shape, float a) noexcept;
} // namespace vn::driveSteps
