#include "core/VindraProcessor.h"
#include "engine/HostBlock.h"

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
    paramCache.refresh (params);

    auto handle = [this] (const juce::MidiMessageMetadata& event)
    {
        synth.handleMidi (params, event.data, event.numBytes);
    };

    const int n = buffer.getNumSamples();
    if (n <= 0)
    {
        // Nothing to render, but the events still count: a lost note-off would leave a note hanging.
        for (const auto event : midi)
            handle (event);
        return;
    }

    const auto time = vn::readHostTime (getPlayHead());
    // A stopped transport leaves the position where it stands for the whole block.
    const double beatsPerSample = time.rolling ? time.bpm / 60.0 / (double) synth.sampleRate : 0.0;

    vn::walkBlock (midi, n, maxChunk,
                   [&] (int start, int length)
                   {
                       synth.process (params, time.bpm, time.ppq + start * beatsPerSample, buffer, start, length, time.rolling);
                   },
                   handle);

    if (buffer.getNumChannels() == 1)
        buffer.applyGain (0, 0, n, 0.7f);
}
