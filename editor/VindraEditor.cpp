#include "editor/VindraEditor.h"

#include "core/VindraProcessor.h"
#include "editor/PelkColours.h"

#include <algorithm>
#include <cmath>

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

    shape.setSizeLimits (designWidth * 3 / 4, designHeight * 3 / 4, designWidth * 3 / 2, designHeight * 3 / 2);
    shape.setFixedAspectRatio ((double) designWidth / (double) designHeight);
    setConstrainer (&shape);
    setResizable (true, true);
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
    // A new panel goes in front of everything; the corner grip must stay reachable over it.
    if (resizableCorner != nullptr)
        resizableCorner->toFront (false);

    if (getWidth() > 0)
        resized();
}

void VindraEditor::ShapeConstrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                                                  const juce::Rectangle<int>& limits, bool top, bool left, bool bottom, bool right)
{
    const auto* corner = editor.resizableCorner.get();
    if (corner != nullptr && corner->isMouseButtonDown())
        juce::ComponentBoundsConstrainer::checkBounds (bounds, previous, limits, top, left, bottom, right);
    else
        bounds.setSize (std::max (1, bounds.getWidth()), std::max (1, bounds.getHeight()));
}

juce::AffineTransform VindraEditor::panelTransform (int width, int height)
{
    const float scale = std::min ((float) width / (float) designWidth, (float) height / (float) designHeight);
    // Whole pixels at the edges, so the panel's border is not smeared over two rows.
    const float x = std::floor (((float) width - scale * (float) designWidth) * 0.5f);
    const float y = std::floor (((float) height - scale * (float) designHeight) * 0.5f);
    return juce::AffineTransform::scale (scale).translated (x, y);
}

void VindraEditor::paint (juce::Graphics& g)
{
    // The bands beside or under the panel when the host's window has another shape.
    g.fillAll (PelkColours::ground);
}

void VindraEditor::resized()
{
    const auto transform = panelTransform (getWidth(), getHeight());

    if (content != nullptr)
    {
        content->setTransform (transform);
        content->setBounds (0, 0, designWidth, designHeight);
    }

    langButton.setTransform (transform);
    langButton.setBounds (200, 18, 38, 14);
}
