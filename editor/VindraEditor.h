#pragma once

#include "editor/PelkLnF.h"
#include "editor/VindraContent.h"
#include "editor/lang/Sprak.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class VindraProcessor;

// The editor window: the content panel scaled uniformly from its 1100 x 720 design and centred on
// the ground colour, the language button over it, and the tooltip window.
class VindraEditor : public juce::AudioProcessorEditor
{
public:
    explicit VindraEditor (VindraProcessor& p);
    ~VindraEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The panel's place in a window of any shape: scaled by the smaller of the two ratios, so all
    // of it is visible, and centred.
    static juce::AffineTransform panelTransform (int width, int height);

    static constexpr int designWidth = 1100;
    static constexpr int designHeight = 720;

    VindraContent* getContent() const noexcept { return content.get(); }
    sprak::Knapp& getLanguageButton() noexcept { return langButton; }

private:
    void buildContent();

    VindraProcessor& proc;
    PelkLnF lnf;
    std::unique_ptr<VindraContent> content;
    sprak::Knapp langButton;
    juce::TooltipWindow tooltips { this, 600 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VindraEditor)
};
