/*
 * Runs the up pass over a single silent sample, in both channels, to get the oversampler's block
 * at the higher rate, then clears hostSamples times the oversampling factor samples of each
 * channel and returns that length.
 */
#include "SilentUpBlock.h"

namespace vn
{
juce::dsp::AudioBlock<float> silentUpBlock (juce::dsp::Oversampling<float>& oversampler, int hostSamples,
                                            float* (&channels)[2]) noexcept
{
    static constexpr float silence[1] = {};
    const float* const silent[2] = { silence, silence };
    const auto first = oversampler.processSamplesUp (juce::dsp::AudioBlock<const float> (silent, 2, 1));
    const auto length = (size_t) hostSamples * oversampler.getOversamplingFactor();
    for (size_t c = 0; c < 2; ++c)
    {
        channels[c] = first.getChannelPointer (c);
        juce::FloatVectorOperations::clear (channels[c], (int) length);
    }
    return { channels, 2, length };
}
} // namespace vn
