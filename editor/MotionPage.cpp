/*
 * Builds the motion page: two envelope cards, two LFO cards, the step sequencer card around a
 * StepEditor, and a card holding 16 slot rows. The constructor puts parameter ids together from
 * per-section prefixes. resized() places everything at fixed coordinates, then calls placeDice()
 * so the dice sit on the final card bounds.
 */
#include "editor/MotionPage.h"

#include "core/VindraProcessor.h"
#include "editor/PelkColours.h"
#include "editor/lang/Sprak.h"

namespace
{
// The four top cards are 266 wide with 8-unit gaps: envelopes at 0 and 274, LFOs at 548 and 822.
constexpr int envCardX[2] = { 0, 274 };
constexpr int lfoCardX[2] = { 548, 822 };
constexpr int topCardWidth = 266;
constexpr int topCardHeight = 112;

// Knob offsets from the envelope card's left edge; the release knob sits 3 right of an even
// 64-wide row.
constexpr int envKnobX[4] = { 11, 75, 139, 203 };
constexpr int envKnobY = 36;

constexpr int knobWidth = 58;
constexpr int knobHeight = 62;
constexpr int stepKnobHeight = 66;

// Slots 1 to 8 fill the left column and 9 to 16 the right. Eight rows of 26 starting at y 300 end
// at 508, inside the slot card's bottom at 516.
constexpr int slotColumnX[2] = { 10, 551 };
constexpr int slotTop = 300;
constexpr int slotWidth = 529;
constexpr int slotHeight = 26;
} // namespace

MotionPage::MotionPage (VindraProcessor& p) : Page (p), stepEditor (p)
{
    const char* envTitles[2] = { "ENV 2", "ENV 3" };
    const char* envPrefixes[2] = { "e2_", "e3_" };
    const juce::Colour envColours[2] = { PelkColours::cold, PelkColours::concrete };
    const char* envSuffixes[4] = { "a", "d", "s", "r" };
    const char* envCaptions[4] = { "ATTACK", "DECAY", "SUSTAIN", "RELEASE" };

    for (int e = 0; e < 2; ++e)
    {
        envCards[(size_t) e] = card (envTitles[e], {});
        for (int k = 0; k < 4; ++k)
            envKnobs[(size_t) e][(size_t) k] = knob (juce::String (envPrefixes[e]) + envSuffixes[k], envCaptions[k], envColours[e], {});
    }
    // Only envelope 3 has a loop switch.
    envLoop = toggle ("e3_loop", "LOOP",
                      sprak::trU ("Envelopen börjar om när den är klar: en långsam, formbar LFO."));

    for (int l = 0; l < 2; ++l)
    {
        // For l = 0 this gives lfo1_, and so lfo1_form, lfo1_synk, lfo1_hast and lfo1_om.
        const juce::String prefix = "lfo" + juce::String (l + 1) + "_";
        lfoCards[(size_t) l] = card ("LFO " + juce::String (l + 1), {});
        lfoShape[(size_t) l] = combo (prefix + "form", {});
        lfoSync[(size_t) l] = combo (prefix + "synk", sprak::trU ("FRI = egen fart. Annars i takt med låten."));
        lfoRate[(size_t) l] = knob (prefix + "hast", "FART", PelkColours::sodium, {});
        lfoRestart[(size_t) l] = toggle (prefix + "om", "OMSTART",
                                         sprak::trU ("Börjar om vid varje ton (per röst). Av = följer låten, samma för alla röster."));
    }

    stepCard = card ("STEGVERK", {});
    // The step editor is a member rather than a Page-owned control, so it is added here by hand.
    // The step card lies behind it because cards are inserted at the back.
    addAndMakeVisible (stepEditor);
    stepLength = knob ("steg_len", juce::String::fromUTF8 ("LÄNGD"), PelkColours::cold, {});
    stepGlide = knob ("steg_glid", "GLID", PelkColours::cold, {});
    stepRate = combo ("steg_takt", {});

    slotCard = card ("SLADDAR", {});

    dice (*envCards[0], "e2", PelkColours::cold);
    dice (*envCards[1], "e3", PelkColours::concrete);
    dice (*lfoCards[0], "lfo1", PelkColours::sodium);
    dice (*lfoCards[1], "lfo2", PelkColours::sodium);
    dice (*stepCard, "steg", PelkColours::cold);
    dice (*slotCard, "sladdar", PelkColours::sodium);

    for (int s = 0; s < numSlots; ++s)
    {
        // Each row gets the processor and its zero-based slot index.
        slotRows[(size_t) s] = std::make_unique<SlotRow> (p, s);
        addAndMakeVisible (*slotRows[(size_t) s]);
    }
}

MotionPage::~MotionPage() = default;

void MotionPage::resized()
{
    for (int e = 0; e < 2; ++e)
    {
        const int cx = envCardX[e];
        envCards[(size_t) e]->setBounds (cx, 0, topCardWidth, topCardHeight);
        for (int k = 0; k < 4; ++k)
            envKnobs[(size_t) e][(size_t) k]->setBounds (cx + envKnobX[k], envKnobY, knobWidth, knobHeight);
    }
    // Card right - 90, card top + 7.
    envLoop->setBounds (envCardX[1] + topCardWidth - 90, 7, 50, 20);

    for (int l = 0; l < 2; ++l)
    {
        const int cx = lfoCardX[l];
        lfoCards[(size_t) l]->setBounds (cx, 0, topCardWidth, topCardHeight);
        lfoShape[(size_t) l]->setBounds (cx + 10, 34, 112, 22);
        lfoSync[(size_t) l]->setBounds (cx + 10, 62, 112, 22);
        lfoRate[(size_t) l]->setBounds (cx + 128, 32, knobWidth, knobHeight);
        // The toggle sits 156 in from the card's left and is 70 wide, ending 40 before the right
        // edge so the die fits beside it.
        lfoRestart[(size_t) l]->setBounds (cx + topCardWidth - 110, 7, 70, 20);
    }

    stepCard->setBounds (0, 120, 1090, 140);
    stepEditor.setBounds (12, 150, 860, 100);
    stepRate->setBounds (884, 154, 80, 22);
    stepLength->setBounds (884, 182, knobWidth, stepKnobHeight);
    stepGlide->setBounds (948, 182, knobWidth, stepKnobHeight);

    slotCard->setBounds (0, 268, 1090, 248);
    for (int s = 0; s < numSlots; ++s)
        slotRows[(size_t) s]->setBounds (slotColumnX[s / 8], slotTop + slotHeight * (s % 8), slotWidth, slotHeight);

    placeDice();
}
