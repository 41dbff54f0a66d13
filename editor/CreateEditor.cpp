#include "core/VindraProcessor.h"

// Placeholder until the product's own editor lands.
juce::AudioProcessorEditor* VindraProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}
