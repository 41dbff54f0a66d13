/*
 * Exercises the About overlay in three ways: the attributed story text AboutOverlay::story()
 * builds in both languages, hiding on a mouse press, and the painted card. The fixture adds three
 * helpers. paragraphs splits text at blank lines, expectStyles checks the five runs' colours,
 * fonts and layout, and run extracts one attribute's text. The painting test renders the overlay
 * over white into an 1100×720 image and probes pixels at fixed offsets from the card's corner.
 */
#include "editor/AboutOverlay.h"
#include "editor/PelkColours.h"

#include "test_editor_support.h"

namespace
{
using editortest::utf8;

class AboutCard : public editortest::SwedishHome
{
protected:
    // Joins the non-empty lines between empty ones without a separator; several blank lines give
    // no empty paragraph, and empty text gives none. Example: "a\nb\n\nc" gives "ab" and "c".
    static std::vector<juce::String> paragraphs (const juce::String& text)
    {
        juce::StringArray parts;
        parts.addTokens (text, "\n", {});
        std::vector<juce::String> result;
        juce::String current;
        for (int i = 0; i < parts.size(); ++i)
        {
            if (parts[i].isEmpty())
            {
                if (current.isNotEmpty())
                    result.push_back (current);
                current.clear();
            }
            else
                current += parts[i];
        }
        if (current.isNotEmpty())
            result.push_back (current);
        return result;
    }

    // Runs 2 and 4 are the highlighted words, the rest body text.
    static void expectStyles (const juce::AttributedString& story)
    {
        // Indexes 1 and 3 are zero-based, so they are the second and fourth runs named above.
        ASSERT_EQ (story.getNumAttributes(), 5);
        for (int i = 0; i < 5; ++i)
        {
            const auto& a = story.getAttribute (i);
            const bool highlighted = i == 1 || i == 3;
            EXPECT_EQ (a.colour, highlighted ? PelkColours::sodium : PelkColours::text) << i;
            EXPECT_EQ (a.font.isBold(), highlighted) << i;
            EXPECT_FLOAT_EQ (a.font.getHeight(), 14.5f) << i;
        }
        EXPECT_FLOAT_EQ (story.getLineSpacing(), 5.0f);
        EXPECT_EQ (story.getWordWrap(), juce::AttributedString::byWord);
        EXPECT_EQ (story.getJustification(), juce::Justification (juce::Justification::left));
    }

    // The range's end is exclusive, as substring expects.
    static juce::String run (const juce::AttributedString& s, int i)
    {
        const auto range = s.getAttribute (i).range;
        return s.getText().substring (range.getStart(), range.getEnd());
    }
};

TEST_F (AboutCard, StoryIsFiveRunsInFourParagraphsInBothLanguages)
{
    for (const bool english : { false, true })
    {
        SCOPED_TRACE (english ? "English" : "Swedish");
        // The flag is writable; true selects English, as the trace label shows.
        sprak::lage() = english;
        const auto story = AboutOverlay::story();
        expectStyles (story);

        const auto word = utf8 (sprak::kHistoriaOrd);
        EXPECT_EQ (run (story, 1), word);       // the highlighted words read the same in both languages
        EXPECT_EQ (run (story, 3), "VINDRA");
        // The last run follows "VINDRA" and starts with a space.
        EXPECT_TRUE (run (story, 4).startsWith (" "));

        const auto paras = paragraphs (story.getText());
        ASSERT_EQ (paras.size(), 4u);
        EXPECT_TRUE (paras[0].endsWith (word + "."));
        EXPECT_TRUE (paras[3].startsWith ("VINDRA "));
    }

    // The body runs come from the language table: English and Swedish differ.
    sprak::lage() = false;
    // Each language's text is taken with the flag set for it, so the two starts can be checked
    // against the Swedish table entry and the fixed English words.
    const auto swedish = AboutOverlay::story().getText();
    sprak::lage() = true;
    const auto english = AboutOverlay::story().getText();
    EXPECT_TRUE (swedish.startsWith (utf8 (sprak::kHistoriaDel1)));
    EXPECT_TRUE (english.startsWith ("Below the power plant"));
    EXPECT_TRUE (english.contains ("VINDRA is a polyphonic"));
}

TEST_F (AboutCard, MouseDownHidesIt)
{
    AboutOverlay about ("VINDRA", "kraftverket i Quellsal");
    about.setBounds (0, 0, 1100, 720);
    about.setVisible (true);
    const auto now = juce::Time::getCurrentTime();
    // The overlay is shown again before each press so the second button meets a visible overlay
    // too.
    for (auto mods : { juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys::rightButtonModifier })
    {
        about.setVisible (true);
        // The press is at (900, 30), near the top right of the overlay's bounds.
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), { 900.0f, 30.0f }, mods,
                                  1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &about, &about, now, { 900.0f, 30.0f }, now, 1, false);
        about.mouseDown (e);
        EXPECT_FALSE (about.isVisible());
    }
}

TEST_F (AboutCard, PaintsTheCardOverTheDimmedPanel)
{
    AboutOverlay about ("VINDRA", utf8 ("kraftverket i Quellsal · v1.1"));
    about.setBounds (0, 0, 1100, 720);
    juce::Image image (juce::Image::RGB, 1100, 720, true);
    {
        juce::Graphics g (image);
        // Filling white first makes the dimmed layer's alpha show in the pixels measured outside
        // the card.
        g.fillAll (juce::Colours::white);   // the panel beneath, shining through faintly
        about.paint (g);
    }
    const int x0 = 210, y0 = 100;

    const auto dimmed = PelkColours::ground.withAlpha (0.9f);
    // Outside the card the overlay lays the ground colour at 90% opacity over the white; red and
    // blue must match within 2 steps.
    const auto expectedOutside = juce::Colours::white.overlaidWith (dimmed);
    // Two corners of the image and a point 3 pixels left of the card's edge.
    for (auto p : { juce::Point<int> (5, 5), juce::Point<int> (1090, 710), juce::Point<int> (x0 - 3, 300) })
    {
        const auto c = image.getPixelAt (p.x, p.y);
        EXPECT_NEAR (c.getRed(), expectedOutside.getRed(), 2) << p.toString();
        EXPECT_NEAR (c.getBlue(), expectedOutside.getBlue(), 2) << p.toString();
    }

    // Card body (a spot with no text) and its amber outline.
    EXPECT_EQ (image.getPixelAt (x0 + 20, y0 + 300), PelkColours::panel);
    EXPECT_EQ (image.getPixelAt (x0 + 340, y0 + 519).getRed(), PelkColours::sodium.getRed());

    // Slanted stripes along the top edge: amber, a gap, amber again every 20 units.
    for (int k = 0; k < 30; ++k)
    {
        // Stripe k is probed at x0 + 11 + 20k and its gap 10 further on: k = 0 gives 221 and 231,
        // k = 29 gives 801 and 811.
        const int x = x0 + 11 + 20 * k;
        EXPECT_EQ (image.getPixelAt (x, y0 + 5), PelkColours::sodium) << "stripe " << k;
        EXPECT_EQ (image.getPixelAt (x + 10, y0 + 5), PelkColours::panel) << "gap " << k;
    }
    // Nothing of the band below its 10 units.
    EXPECT_EQ (image.getPixelAt (x0 + 11, y0 + 12), PelkColours::panel);

    // Text rows: the title in amber, the story below.
    auto inkIn = [&] (juce::Rectangle<int> r, juce::Colour ink)
    {
        // Counts only pixels exactly equal to the ink, so antialiased edges add nothing.
        int n = 0;
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                n += image.getPixelAt (x, y) == ink ? 1 : 0;
        return n;
    };
    // The title row is a 592×48 box starting 44 right of and 38 below the card's corner.
    EXPECT_GT (inkIn ({ x0 + 44, y0 + 38, 592, 48 }, PelkColours::sodium), 200);
    EXPECT_GT (inkIn ({ x0 + 44, y0 + 170, 592, 280 }, PelkColours::text), 500);
    // The highlighted runs, the history word and VINDRA, leave amber pixels in the story area.
    EXPECT_GT (inkIn ({ x0 + 44, y0 + 170, 592, 280 }, PelkColours::sodium), 20);   // the highlighted words
}
} // namespace
