#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace vn
{
/** One factory program: category, name, ordered (parameter id, plain value) pairs, eight macro labels. */
struct Preset
{
    juce::String category;
    juce::String name;
    std::vector<std::pair<juce::String, float>> values;
    juce::String macroNames[8];
};

/** The factory bank, built once per process on first use; program number = position. */
const std::vector<Preset>& presets();
} // namespace vn
