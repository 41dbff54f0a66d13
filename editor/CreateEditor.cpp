/*
 * Creates the plugin editor for this processor; the caller takes ownership of the returned editor.
 */
#include "core/VindraProcessor.h"
#include "editor/VindraEditor.h"

juce::AudioProcessorEditor* VindraProcessor::createEditor()
{
    return new VindraEditor (*this);
}
