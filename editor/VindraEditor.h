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
    // The limits and the panel's aspect ratio hold while the user drags the corner. A host that
    // gives the window another size or shape gets it (a plug-in window cannot refuse), and the
    // panel is fitted inside by resized().
    class ShapeConstrainer : public juce::ComponentBoundsConstrainer
    {
    public:
        explicit ShapeConstrainer (const VindraEditor& e) : editor (e) {}
        void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous, const juce::Rectangle<int>& limits,
                          bool top, bool left, bool bottom, bool right) override;

    private:
        const VindraEditor& editor;
    };

    void buildContent();

    ShapeConstrainer shape { *this };
    VindraProcessor& proc;
    PelkLnF lnf;
    std::unique_ptr<VindraContent> content;
    sprak::Knapp langButton;
    juce::TooltipWindow tooltips { this, 600 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VindraEditor)
};
