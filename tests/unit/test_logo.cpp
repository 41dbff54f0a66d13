#include "core/VindraProcessor.h"
#include "editor/Logo.h"
#include "editor/VindraContent.h"

#include "test_editor_support.h"

#include <cmath>

namespace
{
constexpr float fullTurn = juce::MathConstants<float>::twoPi;

juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> pos, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, now, pos, now, 1, false);
}

juce::Image paintLogo (Logo& logo)
{
    juce::Image image (juce::Image::RGB, logo.getWidth(), logo.getHeight(), true);
    juce::Graphics g (image);
    logo.paint (g);
    return image;
}

TEST (LogoPhase, AdvancesWithTheLevelAndWrapsAtAFullTurn)
{
    struct Case { float start, level, expected; };
    const Case cases[] = {
        { 0.0f, 0.0f, 0.02f },                       // silence still turns
        { 0.0f, 1.0f, 0.27f },                       // full level
        { 1.0f, 0.5f, 1.145f },
        { fullTurn - 0.01f, 0.0f, 0.01f },           // past a full turn: back near zero
        { fullTurn - 0.1f, 1.0f, 0.17f },
        { fullTurn - 0.02f, 0.0f, 0.0f },            // exactly a full turn
    };
    for (const auto& c : cases)
    {
        Logo logo;
        logo.phase = c.start;
        logo.advance (c.level);
        EXPECT_NEAR (logo.phase, c.expected, 1e-5f) << c.start << " + level " << c.level;
        EXPECT_GE (logo.phase, 0.0f);
        EXPECT_LT (logo.phase, fullTurn);
    }
}

TEST (LogoPhase, KeepsTurningInLongSessions)
{
    // A week of 33 ms ticks at full level: a growing float would long since have stopped moving.
    Logo logo;
    const int ticksPerWeek = 7 * 24 * 3600 * 1000 / VindraContent::timerMs;
    for (int i = 0; i < ticksPerWeek; ++i)
    {
        const float before = logo.phase;
        logo.advance (1.0f);
        ASSERT_GE (logo.phase, 0.0f);
        ASSERT_LT (logo.phase, fullTurn);
        const float moved = std::fmod (logo.phase - before + fullTurn, fullTurn);
        ASSERT_NEAR (moved, 0.27f, 1e-4f) << "tick " << i;
    }
}

TEST (LogoPhase, WrappedPhaseDrawsTheSamePicture)
{
    Logo wrapped, unwrapped;
    wrapped.setSize (230, 54);
    unwrapped.setSize (230, 54);
    wrapped.phase = fullTurn - 0.01f;
    wrapped.advance (0.0f);                 // 0.01 after wrapping
    unwrapped.phase = fullTurn + 0.01f;     // the same angle, never wrapped

    const auto a = paintLogo (wrapped), b = paintLogo (unwrapped);
    int differing = 0;
    for (int y = 0; y < 54; ++y)
        for (int x = 0; x < 48; ++x)
        {
            const auto pa = a.getPixelAt (x, y), pb = b.getPixelAt (x, y);
            differing += std::abs (pa.getRed() - pb.getRed()) > 8 || std::abs (pa.getGreen() - pb.getGreen()) > 8 ? 1 : 0;
        }
    EXPECT_EQ (differing, 0);

    // And a real turn changes the picture.
    Logo turned;
    turned.setSize (230, 54);
    turned.phase = 0.3f;
    const auto c = paintLogo (turned);
    int changed = 0;
    for (int y = 0; y < 54; ++y)
        for (int x = 0; x < 48; ++x)
            changed += a.getPixelAt (x, y) != c.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (changed, 50);
}

TEST (LogoClick, MouseUpCallsOnClickWhereverItIsReleased)
{
    Logo logo;
    logo.setSize (230, 54);
    logo.mouseUp (mouseAt (logo, { 10.0f, 10.0f }));   // nothing set: nothing happens

    int clicks = 0;
    logo.onClick = [&] { ++clicks; };
    logo.mouseUp (mouseAt (logo, { 10.0f, 10.0f }));
    logo.mouseUp (mouseAt (logo, { 500.0f, -40.0f }));  // pressed on it, released far off it
    logo.mouseUp (mouseAt (logo, { 10.0f, 10.0f }, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (clicks, 3);

    logo.mouseEnter (mouseAt (logo, { 10.0f, 10.0f }));
    EXPECT_EQ (logo.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

class LogoInPanel : public editortest::ProcessorView<VindraContent>
{
protected:
    void SetUp() override
    {
        ProcessorView::SetUp();
        view->setBounds (0, 0, 1100, 720);
        view->setVisible (true);   // hit-testing only finds children of a visible panel
    }
};

TEST_F (LogoInPanel, ClickOpensTheAboutCardAndAMouseDownClosesIt)
{
    auto& about = view->about;
    ASSERT_FALSE (about.isVisible());
    // Before it opens, a click on "SNURRA" reaches the button.
    const juce::Point<int> onSpin = view->spinButton.getBounds().getCentre();
    EXPECT_EQ (view->getComponentAt (onSpin), &view->spinButton);

    view->tabs[2].onClick();   // the effects page, to show the card covers the pages as well
    view->logo.mouseUp (mouseAt (view->logo, { 20.0f, 20.0f }));

    EXPECT_TRUE (about.isVisible());
    EXPECT_EQ (about.getBounds(), view->getLocalBounds());
    EXPECT_EQ (view->getChildComponent (view->getNumChildComponents() - 1), &about);
    // It takes every mouse-down in the panel, so nothing beneath sees the click that closes it.
    for (auto p : { onSpin, juce::Point<int> (300, 400), juce::Point<int> (1, 1), juce::Point<int> (1099, 719) })
        EXPECT_EQ (view->getComponentAt (p), &about) << p.toString();

    about.mouseDown (mouseAt (about, onSpin.toFloat()));
    EXPECT_FALSE (about.isVisible());
    EXPECT_EQ (view->getComponentAt (onSpin), &view->spinButton);

    // And it opens again.
    view->logo.mouseUp (mouseAt (view->logo, { 20.0f, 20.0f }));
    EXPECT_TRUE (about.isVisible());
}

TEST_F (LogoInPanel, TimerTicksTurnTheLogoByTheLevel)
{
    proc->synth.meterLevel.store (0.0f);
    view->logo.phase = 0.0f;
    view->timerCallback();
    EXPECT_NEAR (view->logo.phase, 0.02f, 1e-6f);

    proc->synth.meterLevel.store (1.0f);
    view->logo.phase = fullTurn - 0.07f;
    view->timerCallback();
    EXPECT_NEAR (view->logo.phase, 0.2f, 1e-5f);
}
} // namespace
