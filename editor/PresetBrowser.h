#pragma once

#include <juce_core/juce_core.h>

// The preset browser's handlers are members of VindraContent (PresetBrowser.cpp); these are the
// pieces it uses that stand on their own.
namespace browser
{
// The folder of the user's saved sounds: "Zelmora/VINDRA Presets" in the music folder.
juce::File userFolder();

// The "*.vindra" files directly in folder, sorted by full path in code-point order.
juce::Array<juce::File> listUserSounds (const juce::File& folder);
} // namespace browser
