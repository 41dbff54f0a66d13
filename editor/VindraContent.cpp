/*
 * Builds and lays out the main panel: a header with logo, preset browser, spin and save buttons,
 * user box and level box, then a row of eight macro knobs, three tabs over three pages, and an
 * about overlay. The constructor wires each control to a processor call or a browser handler,
 * fills the categories from the factory presets and starts a 33 ms timer. On each tick the browser
 * is resynced only when the processor's preset serial has changed. The undo button, logo and level
 * box are refreshed on every tick.
 */
#include "editor/VindraContent.h"

#include "core/VindraProcessor.h"
#include "editor/PelkColours.h"
#include "editor/lang/Sprak.h"
#include "presets/Preset.h"

namespace
{
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

// Tab captions go through sprak::trU when the tabs are labelled; each index matches the page that
// showPage makes visible.
const char* const tabNames[3] = { "MOTOR", "RÖRELSE", "EFFEKTER" };
} // namespace

VindraContent::VindraContent (VindraProcessor& p)
    : proc (p),
      prevButton ("<"),
      nextButton (">"),
      spinButton ("SNURRA"),
      saveButton ("SPARA"),
      randomButton ("SLUMPA ALLT"),
      undoButton (sprak::trU ("ÅNGRA")),
      motorPage (p),
      motionPage (p),
      fxPage (p),
      about ("VINDRA", sprak::trU ("kraftverket i Quellsal") + utf8 (" · v1.1"))
{
    logo.onClick = [this]
    {
        about.setVisible (true);
        about.toFront (false);
    };
    addAndMakeVisible (logo);

    juce::StringArray categories;
    // Each category is listed once, in the order it first appears among the presets. Item ids
    // start at 1 because a ComboBox uses 0 for "nothing selected".
    for (const auto& preset : vn::presets())
        if (! categories.contains (preset.category))
            categories.add (preset.category);
    categoryBox.addItemList (categories, 1);
    categoryBox.onChange = [this] { fillPresets(); };
    categoryBox.setTooltip (sprak::trU ("Kategori"));
    addAndMakeVisible (categoryBox);

    presetBox.onChange = [this] { presetChosen(); };
    // Through kindOf, the box's own text label inherits this mark and reports Kind::name instead
    // of fixed.
    textfit::setKind (presetBox, textfit::Kind::name);
    addAndMakeVisible (presetBox);

    prevButton.onClick = [this] { stepPreset (-1); };
    nextButton.onClick = [this] { stepPreset (+1); };
    addAndMakeVisible (prevButton);
    addAndMakeVisible (nextButton);

    spinButton.setColour (juce::TextButton::buttonColourId, PelkColours::sodium);
    spinButton.setColour (juce::TextButton::textColourOffId, PelkColours::ground);
    spinButton.setTooltip (sprak::trU ("SNURRA: ett nytt ljud ur ett slumpat fabriksljud. Alltid inom gränser som låter bra."));
    spinButton.onClick = [this] { proc.spin (spinAmount); };
    addAndMakeVisible (spinButton);

    randomButton.setColour (juce::TextButton::buttonColourId, PelkColours::sodium.withAlpha (0.3f));
    randomButton.setTooltip (sprak::trU ("Slumpa allt, inom gränser som låter bra. Makrona behålls. ÅNGRA tar tillbaka."));
    randomButton.onClick = [this] { proc.randomise ("allt"); };

    undoButton.setTooltip (sprak::trU ("Tillbaka till hur det var före senaste slumpen, SNURRA eller presetet."));
    undoButton.onClick = [this] { proc.undo(); };
    addAndMakeVisible (randomButton);
    addAndMakeVisible (undoButton);

    saveButton.setTooltip (sprak::trU ("Spara ljudet i Musik/Zelmora/VINDRA Presets."));
    saveButton.onClick = [this] { askSave(); };
    addAndMakeVisible (saveButton);

    userBox.setTextWhenNothingSelected ("EGNA");
    userBox.onChange = [this] { userChosen(); };
    textfit::setKind (userBox, textfit::Kind::name);
    addAndMakeVisible (userBox);
    fillUser();

    // Knob k is attached to parameter "makro" + (k + 1), so the ids run makro1 to makro8. Even
    // indices get the sodium fill and odd ones the cold fill.
    for (int k = 0; k < 8; ++k)
    {
        auto knob = std::make_unique<MacroKnob> (proc, k);
        knob->knob.attach (proc.apvts, "makro" + juce::String (k + 1), "MAKRO " + juce::String (k + 1));
        knob->knob.slider.setColour (juce::Slider::rotarySliderFillColourId,
                                     (k % 2) == 0 ? PelkColours::sodium : PelkColours::cold);
        macroKnobs[(size_t) k] = std::move (knob);
        addAndMakeVisible (*macroKnobs[(size_t) k]);
    }

    for (int i = 0; i < 3; ++i)
    {
        auto& tab = tabs[(size_t) i];
        tab.setButtonText (sprak::trU (tabNames[i]));
        // All three tabs share radio group 77, so toggling one on turns the others off.
        tab.setRadioGroupId (77);
        tab.setClickingTogglesState (true);
        tab.onClick = [this, i] { showPage (i); };
        addAndMakeVisible (tab);
    }

    addChildComponent (motorPage);
    addChildComponent (motionPage);
    addChildComponent (fxPage);
    // The first tab is toggled without notification, so its onClick does not fire; showPage (0) is
    // called directly instead.
    tabs[0].setToggleState (true, juce::dontSendNotification);
    showPage (0);

    // Added after the pages, so the overlay lies above them; a logo click shows it and brings it
    // to the front.
    addChildComponent (about);

    syncPresetUi();
    // The browser is synced once before the timer starts, so it shows the current preset before
    // the first tick.
    startTimer (timerMs);
}

VindraContent::~VindraContent() = default;

void VindraContent::showPage (int index)
{
    // For an index from 0 to 2 exactly one page is visible; any other index hides all three.
    motorPage.setVisible (index == 0);
    motionPage.setVisible (index == 1);
    fxPage.setVisible (index == 2);
}

void VindraContent::resized()
{
    logo.setBounds (12, 8, 230, 54);
    categoryBox.setBounds (256, 18, 110, 28);
    presetBox.setBounds (372, 18, 250, 28);
    prevButton.setBounds (626, 18, 30, 28);
    nextButton.setBounds (660, 18, 30, 28);
    spinButton.setBounds (700, 14, 100, 36);
    saveButton.setBounds (808, 18, 70, 28);
    userBox.setBounds (884, 18, 110, 28);
    voicesBox = { 1004, 18, 84, 28 };
    macroBox = { 12, 70, 1076, 88 };

    // Eight 122-unit cells cut from a strip at x = 96, each knob centred in its cell.
    juce::Rectangle<int> strip (96, 70, 978, 88);
    for (auto& knob : macroKnobs)
    {
        // Eight cells of 122 units take 976 of the strip's 978 units, leaving 2 at the right; each
        // 70 x 72 knob is centred in its cell.
        auto cell = strip.removeFromLeft (122);
        knob->setBounds (cell.withSizeKeepingCentre (70, 72));
    }

    for (int i = 0; i < 3; ++i)
        tabs[(size_t) i].setBounds (12 + 112 * i, 166, 106, 26);
    randomButton.setBounds (902, 166, 110, 26);
    undoButton.setBounds (1016, 166, 72, 26);

    for (juce::Component* page : { (juce::Component*) &motorPage, (juce::Component*) &motionPage, (juce::Component*) &fxPage })
        page->setBounds (5, 198, 1090, 516);

    // The overlay covers the whole panel, so when it is visible it hides everything under it.
    about.setBounds (getLocalBounds());
}

VindraContent::LevelBar VindraContent::levelBar (float level, int boxWidth)
{
    juce::Colour colour = PelkColours::cold;
    if (! (level >= 0.0f))   // negative (or NaN) reads as silence
        level = 0.0f;
    else if (level > 1.0f)
        level = 1.0f, colour = PelkColours::concrete;
    else if (level > 0.95f)
        colour = PelkColours::concrete;

    // Six units are subtracted for the 3-unit inset on each side. In the 84-wide voices box, level
    // 0.5 gives (84 − 6) × 0.5 = 39, and any level above 1 is clamped to give 78. The outer max
    // keeps a box narrower than 6 units from producing a negative width.
    return { colour, std::max (0, (int) ((float) (boxWidth - 6) * level)) };
}

void VindraContent::paint (juce::Graphics& g)
{
    g.fillAll (PelkColours::ground);

    g.setColour (PelkColours::panel);
    g.fillRoundedRectangle (macroBox.toFloat(), 6.0f);
    g.setColour (PelkColours::line);
    g.drawRoundedRectangle (macroBox.toFloat().reduced (0.5f), 6.0f, 1.0f);

    label (g, { macroBox.getX() + 14, macroBox.getY(), 70, macroBox.getHeight() }, "MAKRON",
           PelkColours::sodium, 12.0f, juce::Justification::centredLeft);

    g.setColour (PelkColours::raised);
    g.fillRoundedRectangle (voicesBox.toFloat(), 4.0f);

    const auto bar = levelBar (proc.synth.meterLevel.load(), voicesBox.getWidth());
    g.setColour (bar.colour.withAlpha (0.85f));
    // The bar is drawn into voicesBox.reduced (3), which matches the 6 units levelBar subtracted.
    g.fillRoundedRectangle (voicesBox.reduced (3).withWidth (bar.width).toFloat(), 3.0f);

    label (g, voicesBox, juce::String (proc.synth.voiceCount.load()) + sprak::tr (utf8 (" röster")),
           PelkColours::text, 9.5f, juce::Justification::centred);

    // Copy under the lock, draw without it.
    const auto name = proc.getPresetName();
    // The name sits in small muted text above the preset box, passed through sprak::visatNamn and
    // reported as a name rather than fixed text.
    label (g, { 360, 4, 400, 12 }, sprak::visatNamn (name), PelkColours::muted, 9.0f, juce::Justification::centredLeft,
           textfit::Kind::name);
}

void VindraContent::timerCallback()
{
    const int serial = proc.presetSerial.load();
    // Only a changed serial resyncs the browser lists and repaints the whole panel; otherwise the
    // tick leaves the browser alone.
    if (serial != lastSerial)
    {
        lastSerial = serial;
        syncPresetUi();
        repaint();
    }

    // The atomic count, never the history itself: a push may be running on the host's thread.
    undoButton.setEnabled (proc.canUndo());

    // The logo is advanced with the current meter level. Only voicesBox is repainted, not the
    // whole panel, so the level bar and voice count stay current.
    logo.advance (proc.synth.meterLevel.load());
    logo.repaint();
    repaint (voicesBox);
}

void VindraContent::parentHierarchyChanged()
{
    // Only a panel that reaches the screen creates the user folder: the build-time tooling also
    // constructs the editor, headless, and must leave the machine untouched.
    if (getPeer() != nullptr)
        makeUserFolderOnce();
}
