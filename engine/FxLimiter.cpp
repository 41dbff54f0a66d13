#include "engine/FxLimiter.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace vn::fx
{
void Limiter::prepare (float sr) noexcept
{
    releaseCoef = 1.0f - std::exp (-1.0f / (0.08f * sr));
    attackCoef = 1.0f - std::exp (-1.0f / (0.0004f * sr));
    peakDecay = std::exp (-1.0f / (0.004f * sr));
    ceiling = 0.96605086f; // -0.3 dBFS
    reset();
}

void Limiter::reset() noexcept
{
    std::fill (std::begin (bufL), std::end (bufL), 0.0f);
    std::fill (std::begin (bufR), std::end (bufR), 0.0f);
    index = 0;
    holdCount = 0;
    gain = 1.0f;
    heldPeak = 0.0f;
}

void Limiter::process (float* L, float* R, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float l = L[i], r = R[i];
        const float pk = std::max (std::abs (l), std::abs (r));
        if (pk >= heldPeak)
        {
            holdCount = lookAhead;
            heldPeak = pk;
        }
        else
        {
            holdCount = std::max (holdCount - 1, 0); // kept from running down past zero in long quiet runs
            if (holdCount <= 0)
                heldPeak *= peakDecay;
        }
        const float target = heldPeak > ceiling ? ceiling / heldPeak : 1.0f;
        gain += (target - gain) * (target < gain ? attackCoef : releaseCoef);

        L[i] = std::clamp (bufL[index] * gain, -ceiling, ceiling);
        R[i] = std::clamp (bufR[index] * gain, -ceiling, ceiling);
        bufL[index] = l;
        bufR[index] = r;
        index = (index + 1) & (lookAhead - 1);
    }
}
} // namespace vn::fx
