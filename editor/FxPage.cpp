#include "editor/FxPage.h"

FxPage::FxPage (VindraProcessor& p) : Page (p) {}

FxPage::~FxPage() = default;

void FxPage::paint (juce::Graphics&) {}

void FxPage::resized()
{
    placeDice();
}
