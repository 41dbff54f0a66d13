/*
 * Fits single lines of text to a box by narrowing the font's horizontal scale, down to minScale of
 * that scale, and asks drawText for an ellipsis only when the narrowed face still overflows. Every
 * draw and every shown call passes its text, kind and cut flag to one process-wide watcher, which
 * is skipped while empty. A kind is stored as an int property on a component and is found by
 * walking up its parents.
 */
#include "editor/TextFit.h"

namespace textfit
{
namespace
{
Watcher& watcher()
{
    // A function-local static is built on first use, so the watcher exists before any draw,
    // whatever the order of static initialisation.
    static Watcher w;
    return w;
}

// Glyph positions are rounded to sub-pixels: a text that fits exactly may measure a hair wider.
constexpr float slack = 0.01f;
} // namespace

bool fits (const juce::Font& font, const juce::String& text, float width)
{
    return font.getStringWidthFloat (text) <= width + slack;
}

juce::Font fitted (const juce::Font& font, const juce::String& text, float width)
{
    const float natural = font.getStringWidthFloat (text);
    // A text that already fits keeps its font. A text of zero or negative width, such as an empty
    // one, also returns unchanged, which keeps the division below from dividing by zero.
    if (natural <= width + slack || natural <= 0.0f)
        return font;

    const float scale = font.getHorizontalScale();
    // The scale shrinks in proportion to the overflow. At scale 1, a 120-unit text in a 100-unit
    // box gets 100/120 ≈ 0.83. In a 60-unit box the ratio 0.5 is raised to minScale, 0.7. A
    // negative width counts as zero, so the floor applies.
    const float narrowed = std::max (minScale * scale, scale * std::max (0.0f, width) / natural);
    return font.withHorizontalScale (narrowed);
}

void draw (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, const juce::Font& font,
           juce::Justification justification, Kind kind, bool ellipsisWhenCut)
{
    const auto face = fitted (font, text, area.getWidth());
    // Measured again on the narrowed face, so only a text that still overflows at the floor scale
    // counts as cut.
    const bool cut = ! fits (face, text, area.getWidth());
    shown (text, kind, cut);

    g.setFont (face);
    g.drawText (text, area, justification, cut && ellipsisWhenCut);
}

void draw (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, const juce::Font& font,
           juce::Justification justification, Kind kind, bool ellipsisWhenCut)
{
    draw (g, text, area.toFloat(), font, justification, kind, ellipsisWhenCut);
}

namespace
{
const juce::Identifier kindProperty ("textKind");
}

void setKind (juce::Component& component, Kind kind)
{
    component.getProperties().set (kindProperty, (int) kind);
}

Kind kindOf (const juce::Component& component)
{
    // A combo box's text label is its child: the box's mark counts for it.
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (const auto* v = c->getProperties().getVarPointer (kindProperty))
            return (Kind) (int) *v;
    return Kind::fixed;
}

void shown (const juce::String& text, Kind kind, bool cut)
{
    // An empty function tests false, so nothing is called in normal use.
    if (auto& w = watcher())
        w (text, kind, cut);
}

void setWatcher (Watcher w)
{
    watcher() = std::move (w);
}
} // namespace textfit
