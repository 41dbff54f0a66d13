#include "editor/MotorPage.h"

MotorPage::MotorPage (VindraProcessor& p) : Page (p) {}

MotorPage::~MotorPage() = default;

void MotorPage::resized()
{
    placeDice();
}
