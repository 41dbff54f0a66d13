#include "editor/VindraEditor.h"

#include "core/VindraProcessor.h"
#include "editor/PelkColours.h"

VindraEditor::VindraEditor (VindraProcessor& p) : juce::AudioProcessorEditor (p), proc (p)
{
    setLookAndFeel (&lnf);
    sprak::laddaOm();
    buildContent();

    langButton.onColour = PelkColours::sodium;
    langButton.onClick = [this]
    {
        sprak::vaxla();   // flips the language and stores the choice at once

        // Rebuilt from the message loop, after this click handler has returned; the editor may
        // be gone by then.
        juce::Component::SafePointer<VindraEditor> safeThis (this);
        juce::MessageManager::callAsync ([safeThis]
        {
            if (safeThis != nullptr)
                safeThis->buildContent();
        });
    };
    addAndMakeVisible (langButton);

    setResizable (true, true);
    setResizeLimits (designWidth * 3 / 4, designHeight * 3 / 4, designWidth * 3 / 2, designHeight * 3 / 2);
    if (auto* c = getConstrainer())
        c->setFixedAspectRatio ((double) designWidth / (double) designHeight);
    setSize (designWidth, designHeight);
}

VindraEditor::~VindraEditor()
{
    if (&getLookAndFeel() == &lnf)
        setLookAndFeel (nullptr);
}

void VindraEditor::buildContent()
{
    content.reset();
    content = std::make_unique<VindraContent> (proc);
    sprak::oversattAllt (*content);
    addAndMakeVisible (*content);
    content->setBounds (0, 0, designWidth, designHeight);

    langButton.toFront (false);
    langButton.repaint();

    if (getWidth() > 0)
        resized();
}

void VindraEditor::resized()
{
    const float scale = (float) getWidth() / (float) designWidth;
    const auto transform = juce::AffineTransform::scale (scale);

    if (content != nullptr)
    {
        content->setTransform (transform);
        content->setBounds (0, 0, designWidth, designHeight);
    }

    langButton.setTransform (transform);
    langButton.setBounds (200, 18, 38, 14);
}
