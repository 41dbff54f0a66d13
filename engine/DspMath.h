#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// Numeric laws shared by the engine, the wavetable generator, the preset generator and the editor.
// Framework-free, so any of them can include it; each law is written here once.
namespace vn::dsp
{
/** pi and 2 pi rounded to single precision (2 pi is exactly twice pi in float). */
constexpr float pi = 3.14159265358979f;
constexpr float twoPi = 2.0f * pi;

/** A uniform draw in [0, 1) from 32 random bits: the top 24 bits times 2^-24, exact in float. */
constexpr float unitFromBits (uint32_t bits) noexcept
{
    return (float) (bits >> 8) * (1.0f / 16777216.0f);
}

/** Coefficient c of the one-pole low-pass y += c (x - y): 1 - exp(-2 pi f / rate), with the
    cutoff f (Hz) held at or below 0.49 x rate so the pole stays inside the unit circle. */
inline float onePoleCoefficient (float hz, float rate) noexcept
{
    const float f = std::min (hz, 0.49f * rate);
    return 1.0f - std::exp (-twoPi * f / rate);
}

/** The value at sample m of a stretch of `length` samples over which it ramps from `from` (the
    previous stretch's value) to `to`, which it reaches on the last sample. A function of the
    place in the stretch alone, so a stretch rendered in pieces ramps as the whole. */
inline float rampAt (float from, float to, int m, int length) noexcept
{
    return from + (to - from) * ((float) (m + 1) / (float) length);
}

/** Such a ramp seen from a piece of the stretch that begins `done` samples into it. */
struct Ramp
{
    float from = 0.0f, to = 0.0f;
    int done = 0, length = 1;

    static Ramp steady (float value) noexcept { return { value, value, 0, 1 }; }

    bool moves() const noexcept { return from != to; }

    /** The value at sample s of the piece. */
    float at (int s) const noexcept { return rampAt (from, to, done + s, length); }

    /** The larger end: what decides whether a thing the value scales is heard at all. */
    float highest() const noexcept { return std::max (from, to); }
};
} // namespace vn::dsp
