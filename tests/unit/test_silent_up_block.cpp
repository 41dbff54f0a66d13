// The voices' block at the oversampled rate without the up pass over silence: the same bits out
// of the down pass as JUCE's own up pass, cleared block and down pass.

#include "engine/SilentUpBlock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
using Oversampling = juce::dsp::Oversampling<float>;

/** The engine's oversampler, ready for slices of at most maxSlice host samples. */
std::unique_ptr<Oversampling> engineOversampler (int maxSlice)
{
    auto os = std::make_unique<Oversampling> (2, 1, Oversampling::filterHalfBandPolyphaseIIR, true, false);
    os->initProcessing ((size_t) maxSlice);
    return os;
}

TEST (SilentUpBlock, TheDownPassGivesTheSameBitsAsAfterAnUpPassOverSilence)
{
    // Slices of changing lengths (the host's blocks split on the grid), each adding a different
    // signal into the block, so a sample left over from an earlier slice or a block of the wrong
    // length shows at once.
    constexpr int maxSlice = 64;
    auto full = engineOversampler (maxSlice), skipped = engineOversampler (maxSlice);
    juce::AudioBuffer<float> hostFull (2, maxSlice), hostSkipped (2, maxSlice);
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (const int n : { 64, 1, 17, 64, 48, 3, 64, 2, 63, 64 })
    {
        std::vector<float> voices (2 * (size_t) n * 2);
        for (auto& v : voices)
            v = noise (rng);

        hostFull.clear();
        juce::dsp::AudioBlock<float> blockFull (hostFull.getArrayOfWritePointers(), 2, (size_t) n);
        auto upFull = full->processSamplesUp (blockFull);
        upFull.clear();

        for (int ch = 0; ch < 2; ++ch) // the work buffer holds the last slice's output: no need to clear it
            for (int s = 0; s < maxSlice; ++s)
                hostSkipped.setSample (ch, s, noise (rng));
        juce::dsp::AudioBlock<float> blockSkipped (hostSkipped.getArrayOfWritePointers(), 2, (size_t) n);
        float* channels[2];
        const auto upSkipped = vn::silentUpBlock (*skipped, n, channels);

        ASSERT_EQ (upSkipped.getNumSamples(), upFull.getNumSamples()) << n;
        for (size_t ch = 0; ch < 2; ++ch)
            for (size_t s = 0; s < upFull.getNumSamples(); ++s)
            {
                const float v = voices[ch * 2 * (size_t) n + s];
                upFull.getChannelPointer (ch)[s] += v;
                upSkipped.getChannelPointer (ch)[s] += v;
            }

        full->processSamplesDown (blockFull);
        skipped->processSamplesDown (blockSkipped);
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_EQ (std::memcmp (hostFull.getReadPointer (ch), hostSkipped.getReadPointer (ch), (size_t) n * sizeof (float)), 0)
                << "slice of " << n << ", channel " << ch;
    }
}
} // namespace
