#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vn { struct Preset; }

// The preset browser's handlers are members of VindraContent (PresetBrowser.cpp); these are the
// pieces it uses that stand on their own.
namespace browser
{
// The distinct categories of a bank in order of first appearance (exact comparison). Item id
// k + 1 of the category box stands for entry k, in either language.
juce::StringArray categoriesOf (const std::vector<vn::Preset>& bank);

// The "*.vindra" files directly in folder (hidden ones too, extension case-sensitive), sorted by
// full path in code-point order.
juce::Array<juce::File> listUserSounds (const juce::File& folder);

// A folder as the user reads it: inside the home folder as "~/..." (the way the user-directories
// file writes it), elsewhere the full path.
juce::String folderAsShown (const juce::File& folder, const juce::File& home);
} // namespace browser
