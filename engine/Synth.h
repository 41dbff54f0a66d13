#pragma once

#include "core/Params.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace vn
{
// Placeholder engine: renders silence until the voice engine lands.
struct Synth
{
    float pitchBend = 0.0f;
    float modWheel = 0.0f;
    float pressure = 0.0f;
    std::atomic<float> meterLevel { 0.0f };
    std::atomic<int> voiceCount { 0 };
    std::atomic<float> stepValue { 0.0f };
    std::atomic<int> stepIndex { 0 };
    float sampleRate = 48000.0f;
    float oversampledRate = 96000.0f;
    bool ready = false;

    void process (const Params&, double /*bpm*/, double /*ppq*/, juce::AudioBuffer<float>&, int /*startSample*/, int /*numSamples*/) noexcept {}
};
} // namespace vn
