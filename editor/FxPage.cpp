/*
 * Builds the effects page: four cards in one 160-high row across the 1090-wide page, with a help
 * text painted below them. The constructor makes every card, control and die through the Page
 * builders. resized() places them at fixed rectangles and then calls placeDice(), which needs the
 * cards' final bounds.
 */
#include "editor/FxPage.h"

#include "editor/Fonts.h"
#include "editor/PelkColours.h"
#include "editor/TextFit.h"
#include "editor/lang/Sprak.h"

#include <initializer_list>

namespace
{
constexpr int knobW = 58, knobH = 62;

// The dash before 0,3 is an en dash (U+2013): the language table's key has the same one.
constexpr const char* helpSwedish =
    "Effekterna går också att styra med sladdar: välj CHORUS, DELAY eller REVERB som mål, med en makro, "
    "STEGVERKET, modhjulet eller en LFO som inte startar om som källa.\n\n"
    "Allt under –0,3 dBFS släpps igenom orört. Toppar över det tas av limitern, så VINDRA klipper aldrig i Bitwig.";

// The cards are 266 wide with 8-unit gaps; MASTER takes 268, so its right edge meets 1090.
const juce::Rectangle<int> chorusBounds { 0, 0, 266, 160 };
const juce::Rectangle<int> delayBounds { 274, 0, 266, 160 };
const juce::Rectangle<int> reverbBounds { 548, 0, 266, 160 };
const juce::Rectangle<int> masterBounds { 822, 0, 268, 160 };

// Knobs of a card side by side: each takes an 80-wide cell (never more than is left of the row)
// and sits centred in it.
void placeKnobRow (juce::Rectangle<int> cardBounds, int rowTop, std::initializer_list<Knob*> row)
{
    // Worked for a 266-wide card: 242 units are usable, so three cells start 12, 92 and 172 in
    // from the card and the knobs sit at 23, 103 and 183. The leftover 2 units stay unused. When
    // the row runs short, later cells shrink to what is left.
    constexpr int cell = 80;
    int x = cardBounds.getX() + 12;
    int left = cardBounds.getWidth() - 24;
    for (auto* k : row)
    {
        const int w = std::min (cell, left);
        k->setBounds (x + (w - knobW) / 2, cardBounds.getY() + rowTop, knobW, knobH);
        x += w;
        left -= w;
    }
}
} // namespace

FxPage::FxPage (VindraProcessor& p) : Page (p)
{
    // Literals with å, ä or ö must be read as UTF-8; plain ASCII captions are passed as they are.
    const auto u = [] (const char* text) { return juce::String::fromUTF8 (text); };

    chorusCard = card ("CHORUS", sprak::trU ("två röster i kvadratur"));
    chorusRate = knob ("ch_hast", "FART", PelkColours::cold, {});
    chorusDepth = knob ("ch_djup", "DJUP", PelkColours::cold, {});
    chorusMix = knob ("ch_mix", "MIX", PelkColours::cold, {});

    delayCard = card ("DELAY", sprak::trU ("i takt · band i återkopplingen"));
    // The delay time is a choice box, not a knob; it and the ping-pong toggle share the delay
    // card's top row.
    delayTime = combo ("dl_tid", {});
    delayFeedback = knob ("dl_aterk", u ("ÅTERKOPPLING"), PelkColours::sodium, {});
    delayTone = knob ("dl_ton", "TON", PelkColours::sodium, {});
    delayMix = knob ("dl_mix", "MIX", PelkColours::sodium, {});
    delayPingPong = toggle ("dl_pingpong", "PING-PONG", {});

    reverbCard = card ("REVERB", sprak::trU ("åttalinjers rum"));
    reverbSize = knob ("rv_storlek", "STORLEK", PelkColours::concrete, {});
    reverbDamping = knob ("rv_damp", u ("DÄMPNING"), PelkColours::concrete, {});
    reverbMix = knob ("rv_mix", "MIX", PelkColours::concrete, {});

    masterCard = card ("MASTER", sprak::trU ("golvgaranti: limiter vid −0,3 dBFS"));

    // The dice clear the three effect cards' subtitles; MASTER keeps its own.
    dice (*chorusCard, "chorus", PelkColours::cold);
    dice (*delayCard, "delay", PelkColours::sodium);
    dice (*reverbCard, "reverb", PelkColours::concrete);

    width = knob ("bredd", "BREDD", PelkColours::steel, {});
    master = knob ("master", "MASTER", PelkColours::steel, {});
}

FxPage::~FxPage() = default;

juce::String FxPage::helpText()
{
    // The Swedish text is itself the key that sprak::tr maps into the language in force.
    return sprak::tr (juce::String::fromUTF8 (helpSwedish));
}

void FxPage::paint (juce::Graphics& g)
{
    g.setColour (PelkColours::muted);
    g.setFont (PelkFonts::regular (12.5f));
    const auto help = helpText();
    textfit::shown (help, textfit::Kind::fixed);
    // The text takes at most 6 lines inside helpArea, 12 in from each side; drawFittedText
    // squeezes or shortens whatever still does not fit.
    g.drawFittedText (help, helpArea.reduced (12, 0), juce::Justification::topLeft, 6);
}

void FxPage::resized()
{
    chorusCard->setBounds (chorusBounds);
    delayCard->setBounds (delayBounds);
    reverbCard->setBounds (reverbBounds);
    masterCard->setBounds (masterBounds);

    placeKnobRow (chorusBounds, 52, { chorusRate, chorusDepth, chorusMix });

    // The time box spans 12 to 92 inside the card and the toggle spans 98 to 188, both 34 below
    // the card top.
    delayTime->setBounds (delayBounds.getX() + 12, delayBounds.getY() + 34, 80, 22);
    delayPingPong->setBounds (delayBounds.getX() + 98, delayBounds.getY() + 34, 90, 22);
    // Under the time box and the ping-pong switch, so 20 lower than the other rows.
    placeKnobRow (delayBounds, 72, { delayFeedback, delayTone, delayMix });

    placeKnobRow (reverbBounds, 52, { reverbSize, reverbDamping, reverbMix });
    placeKnobRow (masterBounds, 52, { width, master });

    // The help area starts 16 below the cards, which end at 160.
    helpArea = { 0, 176, 1090, 300 };

    // This runs last, so the dice read the card bounds set above.
    placeDice();
}
