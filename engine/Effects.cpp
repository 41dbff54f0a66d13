#include "Effects.h"

#include "engine/Modulation.h"

#include <algorithm>
#include <cmath>

namespace vn
{
namespace
{
constexpr int subBlock = 64; // the chain works through a chunk in slices of this many samples

/** Stereo width ("bredd", 0..2) on mid and side, then the master gain. */
void widthAndMaster (float width, float gain, float* L, float* R, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float mid = (L[i] + R[i]) * 0.5f;
        const float side = (L[i] - R[i]) * 0.5f * width;
        L[i] = (mid + side) * gain;
        R[i] = (mid - side) * gain;
    }
}
} // namespace

void FxChain::prepare (float rate)
{
    chorus.prepare (rate);
    delay.prepare (rate);
    reverb.prepare (rate);
    limiter.prepare (rate);
}

float FxChain::process (const Params& p, const MixSums& sums, double bpm,
                        const float* inL, const float* inR, float* outL, float* outR, int n) noexcept
{
    const auto mix = [&sums] (float knob, int destination)
    {
        const auto share = [knob, destination] (const float* s)
        { return std::clamp (knob + (s != nullptr ? s[destination] : 0.0f), 0.0f, 1.0f); };
        return dsp::Ramp { share (sums.from), share (sums.to), sums.done, sums.length };
    };
    chorus.set (p, mix (p.ch_mix, modDst::chorus));
    delay.set (p, mix (p.dl_mix, modDst::delay), bpm);
    reverb.set (p, mix (p.rv_mix, modDst::reverb));

    float peak = 0.0f;
    for (int start = 0; start < n; start += subBlock)
    {
        const int len = std::min (subBlock, n - start);
        float L[subBlock], R[subBlock];
        std::copy (inL + start, inL + start + len, L);
        std::copy (inR + start, inR + start + len, R);

        chorus.process (L, R, len);
        delay.process (L, R, len);
        reverb.process (L, R, len);
        widthAndMaster (p.bredd, p.master, L, R, len);
        limiter.process (L, R, len);

        std::copy (L, L + len, outL + start);
        if (outR != nullptr)
            std::copy (R, R + len, outR + start);
        for (int i = 0; i < len; ++i)
            peak = std::max (peak, std::max (std::abs (L[i]), std::abs (R[i])));
    }
    return peak;
}
} // namespace vn
