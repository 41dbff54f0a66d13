#pragma once

#include <juce_dsp/juce_dsp.h>

namespace vn
{
/** The oversampler's block at the higher rate for hostSamples samples, cleared, ready for the
    voices to add into and for processSamplesDown to bring back down; channels receives its two
    channel pointers and must outlive it.

    The engine's up pass would only ever filter silence: its block was cleared before the voices
    added into it, and the up filters' states, fed nothing but zeros, stay zero. So the up pass
    runs over one sample of silence only, which hands back where the block lies (the stages'
    buffers, sized in initProcessing), and the samples this slice uses are cleared. The output
    keeps every bit. */
juce::dsp::AudioBlock<float> silentUpBlock (juce::dsp::Oversampling<float>& oversampler, int hostSamples,
                                            float* (&channels)[2]) noexcept;
} // namespace vn
