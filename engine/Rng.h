#pragma once

#include "DspMath.h" // relative: the host tests include this header without the project root

#include <cstdint>

// Small reproducible random building blocks shared by the wavetable generator,
// the voices and the preset generator.
namespace qs
{
/** One step of the 32-bit xorshift generator (13, 17, 5); a non-zero state stays non-zero. */
inline uint32_t xorshift32 (uint32_t x) noexcept
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

/** 32-bit xorshift generator (13, 17, 5). */
struct Rng
{
    uint32_t state = 1;

    uint32_t next() noexcept
    {
        state = xorshift32 (state);
        return state;
    }

    /** 0..1: the top 24 bits of the new state times 2^-24. */
    float nextFloat() noexcept { return vn::dsp::unitFromBits (next()); }
};
} // namespace qs

/** 32-bit integer hash used for every seed and reproducible random value. */
inline uint32_t lowbias32 (uint32_t x) noexcept
{
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}
