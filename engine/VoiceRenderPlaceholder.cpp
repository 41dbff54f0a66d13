#include "engine/Modulation.h"
#include "engine/Synth.h"

#include <algorithm>

// Silent stand-in for the oscillator renderer: runs the voice's modulation and amplitude
// envelope per control sub-block, so voices start, release and end on time, but adds nothing.
namespace vn
{
void Synth::renderVoice (const Params& params, Voice& v, const TableBank&, const float* sources, double bpm,
                         float*, float*, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    const float glide = glideCoefficient (params.glid, oversampledRate);
    float src[numModSources];
    float dst[numModDestinations];

    for (int offset = 0; offset < numSamples; offset += controlBlockSize)
    {
        const int len = std::min (controlBlockSize, numSamples - offset);
        modulateSubBlock (params, v, sources, bpm, oversampledRate, len, glide, src, dst);

        const float dt = 1.0f / v.amp.sampleRate;
        for (int i = 0; i < len; ++i)
            stepEnvelope (v.amp, params.env[0], dt);

        if (v.amp.state == envState::idle)
        {
            v.note = -1;
            v.gate = false;
            return;
        }
    }
}
} // namespace vn
