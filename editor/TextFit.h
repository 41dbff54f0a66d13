#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// One line of text fitted into its box: the font is first narrowed horizontally, down to
// `minScale` of its width, and only a text that still does not fit is shortened with an ellipsis.
// Every single-line text the editor paints goes through here, so nothing is cut while a narrower
// face would do.
namespace textfit
{
// Below this the letters turn into a smear; an ellipsis reads better.
inline constexpr float minScale = 0.7f;

// What kind of text a component shows; the English check treats each kind differently.
enum class Kind
{
    fixed,   // the editor's own words, translated through the language table
    value,   // a parameter's value text, never translated
    name     // a sound's name (factory program or the user's own)
};

// The font narrowed just enough for `text` to fit `width` (never below minScale of its own scale).
juce::Font fitted (const juce::Font& font, const juce::String& text, float width);

// Whether `text` fits `width` in `font` (a hair of slack for rounding).
bool fits (const juce::Font& font, const juce::String& text, float width);

// Draws one fitted line; an ellipsis only when even the narrowest face is too wide and
// `ellipsisWhenCut` is set.
void draw (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, const juce::Font& font,
           juce::Justification justification, Kind kind = Kind::fixed, bool ellipsisWhenCut = true);
void draw (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, const juce::Font& font,
           juce::Justification justification, Kind kind = Kind::fixed, bool ellipsisWhenCut = true);

// Marks a component (a combo box) whose shown text is of another kind than the editor's own words;
// its text label, and the component itself, then report that kind.
void setKind (juce::Component& component, Kind kind);
Kind kindOf (const juce::Component& component);

// Texts drawn some other way (wrapped paragraphs) still report what they show.
void shown (const juce::String& text, Kind kind, bool cut = false);

// Sees every text shown through this module, with whether it had to be cut. For checks of the
// whole editor (every text in the language in force, nothing cut); empty in normal use.
using Watcher = std::function<void (const juce::String& text, Kind kind, bool cut)>;
void setWatcher (Watcher watcher);
} // namespace textfit
