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

// The factory program a sound without a program of its own came from: a randomised or spun
// program carries that program's name before its marks. -1 for anything else (a user's sound).
int sourceProgramOf (const juce::String& soundName, const std::vector<vn::Preset>& bank);
} // namespace browser
