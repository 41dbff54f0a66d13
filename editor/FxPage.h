#pragma once

#include "editor/Page.h"

// Placeholder: the page's cards and controls land with their own change; the interface is final.
class FxPage : public Page
{
public:
    explicit FxPage (VindraProcessor& p);
    ~FxPage() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Rectangle<int> helpArea;
};
