#pragma once

#include <juce_graphics/juce_graphics.h>

// JUCE 7.0.5 has no FontOptions: every editor font is made here, from a height, a style and
// an optional horizontal squeeze.
namespace PelkFonts
{
inline juce::Font make (float height, int styleFlags, float horizontalScale = 1.0f)
{
    return juce::Font (height, styleFlags).withHorizontalScale (horizontalScale);
}

inline juce::Font bold (float height, float horizontalScale = 1.0f)    { return make (height, juce::Font::bold, horizontalScale); }
inline juce::Font regular (float height, float horizontalScale = 1.0f) { return make (height, juce::Font::plain, horizontalScale); }
} // namespace PelkFonts
