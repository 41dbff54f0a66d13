#pragma once

#include "editor/Page.h"

// Placeholder: the page's cards and controls land with their own change; the interface is final.
class MotionPage : public Page
{
public:
    explicit MotionPage (VindraProcessor& p);
    ~MotionPage() override;

    void resized() override;
};
