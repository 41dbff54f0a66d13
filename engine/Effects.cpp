#include "Effects.h"

#include <algorithm>
#include <cmath>

// Placeholder chain: passes the signal at master gain until the effects land.
namespace vn
{
void FxChain::prepare (float rate) { sampleRate = rate; }

float FxChain::process (const Params& p, const float*, double, const float* inL, const float* inR,
                        float* outL, float* outR, int n) noexcept
{
    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const float l = inL[i] * p.master, r = inR[i] * p.master;
        outL[i] = l;
        if (outR != nullptr)
            outR[i] = r;
        peak = std::max (peak, std::max (std::abs (l), std::abs (r)));
    }
    return peak;
}
} // namespace vn
