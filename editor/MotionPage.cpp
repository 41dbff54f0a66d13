#include "editor/MotionPage.h"

MotionPage::MotionPage (VindraProcessor& p) : Page (p) {}

MotionPage::~MotionPage() = default;

void MotionPage::resized()
{
    placeDice();
}
