#include "engine/FxChorus.h"

#include "engine/FxCommon.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vn::fx
{
namespace
{
/** One step of the sweep, as process() takes it. */
inline float sweepStep (float phase, float step) noexcept
{
    phase += step;
    if (phase >= 1.0f)
        phase -= 1.0f;
    return phase;
}

/** The sweep after n steps, bit for bit as n single steps, in a few steps per power of two the
    phase passes through. Between two powers of two the floats lie a fixed spacing apart, and the
    phase is a whole multiple of it, so each sum that stays below the next power rounds to the
    phase plus the same whole multiple of the spacing (unless the step lies half-way between two,
    where the rounding goes by the phase's last bit). */
float advanceSweep (float phase, float step, int n) noexcept
{
    constexpr double wholeUnits = 0x1p24; // spacings from one power of two to the next
    while (n > 0)
    {
        int64_t steps = 0, units = 0, along = 0;
        double spacing = 0.0;
        if (phase >= std::numeric_limits<float>::min() && phase < 1.0f && step > 0.0f && std::isfinite (step))
        {
            int exponent = 0;
            std::frexp (phase, &exponent);                    // phase in [2^(e-1), 2^e)
            spacing = std::ldexp (1.0, exponent - 1 - 23);
            const double q = (double) step / spacing;         // exact: a float over a power of two
            along = (int64_t) ((double) phase / spacing);     // exact: the phase is a whole multiple
            const auto room = (int64_t) wholeUnits - along;   // units up to the next power of two
            const double whole = std::floor (q);
            if (q < (double) room && q - whole != 0.5)
            {
                units = (int64_t) whole + (q - whole > 0.5 ? 1 : 0);
                steps = units > 0 ? std::min<int64_t> (n, (room - 1) / units) : n;
            }
        }
        if (steps == 0)
        {
            phase = sweepStep (phase, step);
            --n;
            continue;
        }
        phase = (float) ((double) (along + steps * units) * spacing);
        n -= (int) steps;
    }
    return phase;
}
} // namespace

void Chorus::prepare (float rate)
{
    sampleRate = rate;
    for (auto& r : ring)
        r.prepare ((int) (0.05 * (double) rate) + 3); // 18 ms at most, with room to spare
    reset();
}

void Chorus::reset() noexcept
{
    for (auto& r : ring)
    {
        std::fill (r.buf.begin(), r.buf.end(), 0.0f);
        r.write = 0;
    }
    phase = 0.0f;
    empty = true;
}

void Chorus::skip (int n) noexcept
{
    mix.done += n;
    if (! isOn())
        return;
    phase = advanceSweep (phase, step, n);
    for (auto& r : ring)
        fx::skip (r, n);
}

void Chorus::set (const Params& p, dsp::Ramp chunkMix) noexcept
{
    step = 2.0f * p.ch_hast / sampleRate;
    base = 0.012f * sampleRate;
    depth = 0.006f * sampleRate * p.ch_djup;
    mix = chunkMix;
}

bool Chorus::isOn() const noexcept { return mix.highest() > mixOn; }

void Chorus::clearStaleReads (StaleLines& stale, int n) const noexcept
{
    if (! isOn())
        return; // process() reads nothing
    // The distance base + sin * depth, |sin| <= 1, rounds to no further than the sum at either end.
    const float a = base - depth, b = base + depth;
    for (const auto& r : ring)
        stale.clearForRead (r, tapSpan (r, std::min (a, b), std::max (a, b)), n, StaleLines::Order::writeThenRead);
}

void Chorus::process (float* L, float* R, int n) noexcept
{
    const dsp::Ramp ramp = mix;
    mix.done += n;
    if (! isOn())
        return;
    empty = false;

    for (int i = 0; i < n; ++i)
    {
        phase = sweepStep (phase, step);
        const float sn = std::sin (twoPi * phase);
        const float cs = std::cos (twoPi * phase);

        push (ring[0], L[i]);
        push (ring[1], R[i]);
        const float wetL = tap (ring[0], base + sn * depth);
        const float wetR = tap (ring[1], base + cs * depth);

        const float share = ramp.moves() ? ramp.at (i) : ramp.to;
        L[i] = L[i] + ((wetL + L[i]) * 0.75f - L[i]) * share;
        R[i] = R[i] + ((wetR + R[i]) * 0.75f - R[i]) * share;
    }
}
} // namespace vn::fx
