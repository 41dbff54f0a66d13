#include "engine/FxChorus.h"

#include "engine/FxCommon.h"

namespace vn::fx
{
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

bool Chorus::quieterThan (float level) const noexcept { return allBelow (ring[0], level) && allBelow (ring[1], level); }

void Chorus::clear() noexcept
{
    for (auto& r : ring)
        fx::clear (r);
    empty = true;
}

void Chorus::skip (int n) noexcept
{
    mix.done += n;
    if (! isOn())
        return;
    for (int i = 0; i < n; ++i) // step by step, as process() does, so the sweep lands on the same bits
    {
        phase += step;
        if (phase >= 1.0f)
            phase -= 1.0f;
    }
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

void Chorus::process (float* L, float* R, int n) noexcept
{
    const dsp::Ramp ramp = mix;
    mix.done += n;
    if (! isOn())
        return;
    empty = false;

    for (int i = 0; i < n; ++i)
    {
        phase += step;
        if (phase >= 1.0f)
            phase -= 1.0f;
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
