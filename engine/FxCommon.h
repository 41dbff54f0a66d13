#pragma once

#include "engine/DspMath.h"
#include "engine/Ring.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

// What the effects of the chain share: their thresholds and the way they write and read a ring.
namespace vn::fx
{
using dsp::twoPi;
constexpr float silence = 0.00001f; // wet level (both channels) below which a tail counts down
constexpr float mixOn = 0.001f;     // an effect runs (or keeps its tail running) above this mix

/** Below this (-160 dBFS) a held value counts as silence, and the engine may set it to zero and
    stop running the chain: 10 dB under -150 leaves room for what lies between a held value and
    the output (the reverb's four lines a side, width and up to +6 dB of master), so what that
    changes at the output stays under -140 dBFS. */
constexpr float restLevel = 1.0e-8f;

/** An effect's tail: restarts while its wet output is above silence or its mix is rising, and
    counts down otherwise. */
inline void keepTail (int& tail, int tailReset, float wetL, float wetR, bool mixUp) noexcept
{
    if (std::abs (wetL) + std::abs (wetR) > silence || mixUp)
        tail = tailReset;
    else
        --tail;
}

/** What process() works through over n silent samples, as keepTail counts it (the wet output of
    silence is silence): every sample while the mix is up, renewing the tail; else what is left of
    the tail, counting it down. Returns the samples worked and sets the tail after them. */
inline int workedOverSilence (int& tail, int tailReset, bool mixUp, int n) noexcept
{
    const int worked = mixUp ? n : std::clamp (tail, 0, n);
    if (worked > 0)
        tail = mixUp ? tailReset : tail - worked;
    return worked;
}

/** Writes one sample at the write position and advances it. */
inline void push (Ring& r, float x) noexcept
{
    r.buf[r.write] = x;
    r.write = (r.write + 1) & r.mask;
}

/** True when every value is below `level` in magnitude (a NaN is not). Stops at the first block
    that holds a louder one, so a tail still sounding costs little to look at. */
inline bool allBelow (const float* x, size_t n, float level) noexcept
{
    constexpr size_t chunk = 1024;
    for (size_t start = 0; start < n; start += chunk)
    {
        bool below = true;
        for (size_t i = start, end = std::min (n, start + chunk); i < end; ++i)
            below &= std::abs (x[i]) < level;
        if (! below)
            return false;
    }
    return true;
}

/** Moves the write position over `n` samples of silence written into a ring that holds only zeros. */
inline void skip (Ring& r, int n) noexcept { r.write = (r.write + (uint32_t) n) & r.mask; }

/** Reads `distance` samples behind the write position. Positions are formed in float, as the
    line lengths are. */
inline float tap (const Ring& r, float distance) noexcept { return r.readAt ((float) r.write - distance); }

/** Distances behind a ring's write position, both included. */
struct ReadSpan
{
    int64_t nearest = 0, farthest = 0;
};

/** What tap() may read at distances from `nearest` to `farthest`: the two neighbours of each
    position, wherever the rounding of the position formed in float puts it (it moves by at most
    half a unit in the last place of a value below the larger of the ring's size and the distance). */
inline ReadSpan tapSpan (const Ring& r, float nearest, float farthest) noexcept
{
    const double rounding = std::ldexp (std::max ((double) r.buf.size(), (double) std::abs (farthest)), -24);
    return { (int64_t) std::ceil ((double) nearest - rounding) - 1, (int64_t) std::ceil ((double) farthest + rounding) };
}
} // namespace vn::fx
