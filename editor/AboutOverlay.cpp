/*
 * Draws the about card and its story over a dimmed editor. paint() centres a fixed 680 x 520 card,
 * draws amber stripes along its top edge and places each text row at a fixed offset from the
 * card's top. story() builds the body text as attributed runs, and TextLayout wraps it to the text
 * width. Any mouse-down hides the overlay.
 */
#include "editor/AboutOverlay.h"

#include "editor/Fonts.h"
#include "editor/PelkColours.h"
#include "editor/TextFit.h"
#include "editor/lang/Sprak.h"

AboutOverlay::AboutOverlay (const juce::String& t, const juce::String& s) : title (t), subtitle (s) {}

void AboutOverlay::mouseDown (const juce::MouseEvent&)
{
    // Hidden, not deleted; the owner can show it again.
    setVisible (false);
}

// Runs are appended in reading order, and every run goes through the translation table.
juce::AttributedString AboutOverlay::story()
{
    const auto body = PelkFonts::regular (14.5f);
    const auto highlight = PelkFonts::bold (14.5f);

    juce::AttributedString s;
    s.setLineSpacing (5.0f);
    s.setJustification (juce::Justification::left);
    s.setWordWrap (juce::AttributedString::byWord);

    s.append (sprak::trU (sprak::kHistoriaDel1), body, PelkColours::text);
    s.append (sprak::trU (sprak::kHistoriaOrd), highlight, PelkColours::sodium);
    s.append (sprak::trU (sprak::kHistoriaDel2), body, PelkColours::text);
    s.append (sprak::trU ("VINDRA"), highlight, PelkColours::sodium);
    // The table's key has no leading blank; the trimmed lookup keeps the one after the name.
    s.append (sprak::tr (" " + juce::String::fromUTF8 (sprak::kHistoriaDel3)), body, PelkColours::text);
    return s;
}

void AboutOverlay::paint (juce::Graphics& g)
{
    // At 0.9 alpha the ground colour nearly covers the panel behind the card.
    g.fillAll (PelkColours::ground.withAlpha (0.9f));

    // Centred in the component: in an 800 x 600 editor, x0 = 60 and y0 = 40. A component smaller
    // than the card gives negative offsets.
    const int x0 = (getWidth() - cardWidth) / 2;
    const int y0 = (getHeight() - cardHeight) / 2;
    const juce::Rectangle<float> card ((float) x0, (float) y0, (float) cardWidth, (float) cardHeight);

    g.setColour (PelkColours::panel);
    g.fillRoundedRectangle (card, 8.0f);
    g.setColour (PelkColours::sodium);
    g.drawRoundedRectangle (card.reduced (0.5f), 8.0f, 1.2f);

    // Slanted amber stripes along the card's top edge.
    {
        juce::Graphics::ScopedSaveState saved (g);
        // The band is 10 px tall and one pixel in from each side of the card. The saved state
        // undoes the clip after the block.
        const int bandX = x0 + 1, bandW = cardWidth - 2;
        g.reduceClipRegion (bandX, y0, bandW, 10);
        for (int xs = bandX - 20; xs < bandX + bandW; xs += 20)
        {
            // Each stripe is a parallelogram leaning right, repeating every 20 px. The clip trims
            // the stripes at the ends to the band. The fill uses the sodium colour still set for
            // the border.
            juce::Path stripe;
            stripe.startNewSubPath ((float) xs, (float) (y0 + 10));
            stripe.lineTo ((float) (xs + 10), (float) y0);
            stripe.lineTo ((float) (xs + 20), (float) y0);
            stripe.lineTo ((float) (xs + 10), (float) (y0 + 10));
            stripe.closeSubPath();
            g.fillPath (stripe);
        }
    }

    const int tx = x0 + textInset;
    // Rows are placed by their top offset from the card, within the 592 px text column that starts
    // 44 px in, so 44 px are left on the right as well.
    const auto line = [&] (const juce::String& text, juce::Colour colour, const juce::Font& font, int top, int height,
                           juce::Justification justification)
    {
        g.setColour (colour);
        textfit::draw (g, text, juce::Rectangle<int> (tx, y0 + top, textWidth, height), font, justification);
    };
    const auto left = juce::Justification::centredLeft;

    line (sprak::tr ("QUELLSAL"), PelkColours::sodium, PelkFonts::bold (46.0f, 0.8f), 38, 48, left);
    line (sprak::trU ("ZELMORA AUDIO"), PelkColours::muted, PelkFonts::regular (10.5f), 86, 16, left);
    line (sprak::trU ("Byggt i ett båtvarv."), PelkColours::text, PelkFonts::bold (24.0f), 128, 30, left);

    const auto text = story();
    // TextLayout draws the story instead of textfit::draw, so each run's text, cut out of the
    // whole string by its attribute range, is passed to textfit::shown separately.
    for (int i = 0; i < text.getNumAttributes(); ++i)
        textfit::shown (text.getText().substring (text.getAttribute (i).range.getStart(), text.getAttribute (i).range.getEnd()),
                        textfit::Kind::fixed);
    juce::TextLayout layout;
    // The layout wraps at the text width and sets its own height, which is used as the draw area's
    // height.
    layout.createLayout (text, (float) textWidth);
    layout.draw (g, juce::Rectangle<float> ((float) tx, (float) (y0 + 170), (float) textWidth, layout.getHeight()));

    // The footer row at 480 is shared: title and subtitle on the left, the closing hint
    // right-aligned.
    line (title + sprak::trU ("  ·  ") + subtitle, PelkColours::muted, PelkFonts::regular (10.5f), 480, 18, left);
    line (sprak::trU ("Klicka för att stänga"), PelkColours::muted, PelkFonts::regular (10.5f), 480, 18,
          juce::Justification::centredRight);
}
