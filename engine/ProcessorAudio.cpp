#include "core/VindraProcessor.h"

// Placeholder audio callbacks: the engine renders silence until the voice engine lands.
void VindraProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    synth.sampleRate = (float) sampleRate;
    synth.oversampledRate = synth.sampleRate + synth.sampleRate;
    maxChunk = juce::jmax (samplesPerBlock, 64);
    synth.ready = true;
    setLatencySamples (64);
}

void VindraProcessor::releaseResources() {}

void VindraProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
    if (buffer.getNumSamples() == 0)
        return;
    paramCache.read (params);
}
