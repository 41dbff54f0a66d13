#pragma once

#include "engine/Ring.h"

#include <algorithm>
#include <cmath>

// What the effects of the chain share: their thresholds and the way they write and read a ring.
namespace vn::fx
{
constexpr float twoPi = 6.28318530717958647692f;
constexpr float silence = 0.00001f; // wet level (both channels) below which a tail counts down
constexpr float mixOn = 0.001f;     // an effect runs (or keeps its tail running) above this mix

/** Writes one sample at the write position and advances it. */
inline void push (Ring& r, float x) noexcept
{
    r.buf[r.write] = x;
    r.write = (r.write + 1) & r.mask;
}

/** Reads `distance` samples behind the write position. Positions are formed in float, as the
    line lengths are. */
inline float tap (const Ring& r, float distance) noexcept { return r.readAt ((float) r.write - distance); }

/** Coefficient of a one-pole low-pass at hz, capped below Nyquist. */
inline float onePoleCoef (float hz, float sr) { return 1.0f - std::exp (-twoPi * std::min (hz, 0.49f * sr) / sr); }
} // namespace vn::fx
