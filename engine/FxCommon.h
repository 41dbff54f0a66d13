#pragma once

#include "engine/DspMath.h"
#include "engine/Ring.h"

#include <algorithm>
#include <cmath>

// What the effects of the chain share: their thresholds and the way they write and read a ring.
namespace vn::fx
{
using dsp::twoPi;
constexpr float silence = 0.00001f; // wet level (both channels) below which a tail counts down
constexpr float mixOn = 0.001f;     // an effect runs (or keeps its tail running) above this mix

/** An effect's tail: restarts while its wet output is above silence or its mix is rising, and
    counts down otherwise. */
inline void keepTail (int& tail, int tailReset, float wetL, float wetR, bool mixUp) noexcept
{
    if (std::abs (wetL) + std::abs (wetR) > silence || mixUp)
        tail = tailReset;
    else
        --tail;
}

/** Writes one sample at the write position and advances it. */
inline void push (Ring& r, float x) noexcept
{
    r.buf[r.write] = x;
    r.write = (r.write + 1) & r.mask;
}

/** Reads `distance` samples behind the write position. Positions are formed in float, as the
    line lengths are. */
inline float tap (const Ring& r, float distance) noexcept { return r.readAt ((float) r.write - distance); }
} // namespace vn::fx
