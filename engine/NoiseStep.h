#pragma once

#include <cstdint>
#include <type_traits>

// One sample of a voice's coloured noise, written once over its value type: a float and a
// uint32_t step one voice; GCC vectors of floats and of uint32_t step one sample of several
// voices side by side (NoiseLaneLoop.h). Every lane computes the same expressions in the same
// order as the one voice does, so both give the same bits.
namespace vn::noiseStep
{
/** The 32-bit xorshift generator's step (13, 17, 5), as qs::xorshift32. */
template <typename U>
[[gnu::always_inline]] inline U xorshift (U x) noexcept
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

/** -1 .. 1 from the generator's state: 2 dsp::unitFromBits (x) - 1. The top 24 bits fit a signed
    integer, whose conversion every build has in its lanes; the value is the same. */
template <typename F, typename U>
[[gnu::always_inline]] inline F white (U x) noexcept
{
    F unit;
    if constexpr (std::is_same_v<F, float>)
        unit = (float) (x >> 8) * (1.0f / 16777216.0f);
    else
    {
        typedef int32_t Signed __attribute__ ((vector_size (sizeof (U))));
        unit = __builtin_convertvector ((Signed) (x >> 8), F) * (1.0f / 16777216.0f);
    }
    return 2.0f * unit - 1.0f;
}

/** The generator's next value through the colour low-pass and the low cut: the noise at unit
    level. */
template <typename F, typename U>
[[gnu::always_inline]] inline F next (U& x, F& colour, F& low, F colourCoef, F lowCoef) noexcept
{
    x = xorshift (x);
    colour += (white<F> (x) - colour) * colourCoef;
    low += (colour - low) * lowCoef;
    return colour - low;
}

/** The level's gain at a sample m + 1 samples into a ramp of `length` from `from` to `to`: as
    dsp::rampAt, times 0.5. Where from equals to it is from x 0.5 to the bit. */
template <typename F>
[[gnu::always_inline]] inline F rampGain (F from, F to, F mPlusOne, F length) noexcept
{
    return (from + (to - from) * (mPlusOne / length)) * 0.5f;
}
} // namespace vn::noiseStep
