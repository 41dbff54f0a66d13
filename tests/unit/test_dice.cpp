/*
 * Checks the dice button's starting face, colour and name, and the pip positions drawn for each
 * face. It also checks that every click sets a random face from 1 to 6 before the click handler
 * runs.
 */
#include "editor/DiceButton.h"

#include <gtest/gtest.h>

#include <set>

namespace juce
{
// Declared here so the test can drain the message queue without running a message loop.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
TEST (DiceButton, StartsAtFiveInSodium)
{
    DiceButton d;
    EXPECT_EQ (d.face, 5);
    EXPECT_EQ (d.colour, PelkColours::sodium);
    EXPECT_EQ (d.getName(), "slump");
    EXPECT_EQ (d.getButtonText(), "slump");
}

TEST (DiceButton, PipLayoutPerFace)
{
    using P = juce::Point<float>;
    // Entry 0 is empty, so faces index the list directly. Positions are fractions of the button's
    // size.
    const std::vector<std::vector<P>> expected = {
        {},
        { { 0.5f, 0.5f } },
        { { 0.27f, 0.27f }, { 0.73f, 0.73f } },
        { { 0.5f, 0.5f }, { 0.27f, 0.27f }, { 0.73f, 0.73f } },
        { { 0.27f, 0.27f }, { 0.73f, 0.73f }, { 0.73f, 0.27f }, { 0.27f, 0.73f } },
        { { 0.5f, 0.5f }, { 0.27f, 0.27f }, { 0.73f, 0.73f }, { 0.73f, 0.27f }, { 0.27f, 0.73f } },
        { { 0.27f, 0.27f }, { 0.73f, 0.73f }, { 0.73f, 0.27f }, { 0.27f, 0.73f }, { 0.27f, 0.5f }, { 0.73f, 0.5f } },
    };
    for (int face = 1; face <= 6; ++face)
    {
        const auto pips = DiceButton::pipsFor (face);
        ASSERT_EQ ((size_t) pips.size(), expected[(size_t) face].size()) << face;
        for (int i = 0; i < pips.size(); ++i)
            EXPECT_EQ (pips[i], expected[(size_t) face][(size_t) i]) << face;
    }
}

TEST (DiceButton, EveryClickRollsAFaceBeforeTheHandlerRuns)
{
    DiceButton d;
    std::multiset<int> seen;
    int previous = 0, repeats = 0;
    d.onClick = [&]
    {
        seen.insert (d.face);
        repeats += d.face == previous;
        previous = d.face;
    };

    constexpr int clicks = 600;
    for (int i = 0; i < clicks; ++i)
    {
        d.triggerClick();
        // Drains the queue so the click handler runs before the next click.
        while (juce::dispatchNextMessageOnSystemQueue (true)) {}
    }

    // A multiset keeps repeated faces, so its size counts every handled click.
    ASSERT_EQ ((int) seen.size(), clicks);
    EXPECT_GE (*seen.begin(), 1);
    EXPECT_LE (*seen.rbegin(), 6);
    for (int face = 1; face <= 6; ++face)
        EXPECT_GT (seen.count (face), 40u) << face;   // about 100 each
    EXPECT_GT (repeats, 40);                           // faces may repeat, about one in six
    EXPECT_LT (repeats, 170);
}
} // namespace
