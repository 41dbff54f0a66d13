#include "core/VindraProcessor.h"

#include <cmath>

void VindraProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    maxChunk = juce::jmax (samplesPerBlock, 64);
    synth.prepare (sampleRate, maxChunk);
    setLatencySamples (64);
}

void VindraProcessor::releaseResources() {}

void VindraProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
    paramCache.read (params);

    const int n = buffer.getNumSamples();
    if (n <= 0)
    {
        // Nothing to render, but the events still count: a lost note-off would leave a note hanging.
        for (const auto event : midi)
            synth.handleMidi (params, event.data, event.numBytes);
        return;
    }

    double bpm = 124.0, ppq0 = 0.0;
    if (auto* host = getPlayHead())
        if (const auto position = host->getPosition())
        {
            if (const auto hostBpm = position->getBpm(); hostBpm.hasValue() && std::isfinite (*hostBpm))
                bpm = *hostBpm;
            if (const auto hostPpq = position->getPpqPosition(); hostPpq.hasValue() && std::isfinite (*hostPpq))
                ppq0 = *hostPpq;
        }
    bpm = juce::jlimit (30.0, 300.0, bpm);
    const double beatsPerSample = bpm / 60.0 / (double) synth.sampleRate;

    int pos = 0;
    auto renderUpTo = [&] (int end)
    {
        while (pos < end)
        {
            const int len = juce::jmin (end - pos, maxChunk);
            synth.process (params, bpm, ppq0 + pos * beatsPerSample, buffer, pos, len);
            pos += len;
        }
    };

    for (const auto event : midi)
    {
        renderUpTo (juce::jlimit (0, n, event.samplePosition));
        synth.handleMidi (params, event.data, event.numBytes);
    }
    renderUpTo (n);

    if (buffer.getNumChannels() == 1)
        buffer.applyGain (0, 0, n, 0.7f);
}
