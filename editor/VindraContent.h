#pragma once

#include "editor/AboutOverlay.h"
#include "editor/Controls.h"
#include "editor/FxPage.h"
#include "editor/Logo.h"
#include "editor/MotionPage.h"
#include "editor/MotorPage.h"

#include <array>
#include <memory>

class VindraProcessor;

// Everything inside the editor window but the language button: header with logo, preset browser,
// "SNURRA" and level box, the macro row, the page tabs with "SLUMPA ALLT" and "ÅNGRA", and the
// three pages. Laid out in fixed 1100 x 720 design units; the window scales it as a whole.
class VindraContent : public juce::Component, private juce::Timer
{
public:
    explicit VindraContent (VindraProcessor& p);
    ~VindraContent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The amount "SNURRA" hands to the processor's spin.
    static constexpr float spinAmount = 0.35f;
    static constexpr int timerMs = 33;

    // The level bar inside voicesBox for a meter level: its colour (before alpha) and width.
    struct LevelBar
    {
        juce::Colour colour;
        int width = 0;
    };
    static LevelBar levelBar (float level, int boxWidth);

    // Public so a test can run a tick without waiting for the message loop.
    void timerCallback() override;

    // Preset browser (its own source file).
    void syncPresetUi();
    void fillPresets();
    void fillUser();
    void askSave();

    VindraProcessor& proc;
    Logo logo;
    juce::ComboBox categoryBox, presetBox, userBox;
    juce::TextButton prevButton, nextButton, spinButton, saveButton, randomButton, undoButton;
    std::array<std::unique_ptr<MacroKnob>, 8> macroKnobs;
    std::array<juce::TextButton, 3> tabs;
    MotorPage motorPage;
    MotionPage motionPage;
    FxPage fxPage;
    AboutOverlay about;
    juce::Rectangle<int> voicesBox, macroBox;
    juce::Array<juce::File> userFiles;
    int lastSerial = -1;

private:
    void parentHierarchyChanged() override;

    void showPage (int index);
    // Browser handlers (its own source file).
    void presetChosen();
    void stepPreset (int delta);
    void userChosen();
    void makeUserFolderOnce();

    bool userFolderMade = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VindraContent)
};
