#pragma once

#include "editor/Page.h"

// Placeholder: the page's cards and controls land with their own change; the interface is final.
class MotorPage : public Page
{
public:
    explicit MotorPage (VindraProcessor& p);
    ~MotorPage() override;

    void resized() override;
};
