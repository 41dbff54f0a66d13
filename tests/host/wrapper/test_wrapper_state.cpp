#include "WrapperState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// Saved states through the framework's LV2 wrapper: a state string whose byte-count prefix does
// not match its text is refused and changes nothing; saving, restoring and program changes on
// another thread beside run() are safe (the ThreadSanitizer build watches this test).

namespace
{
std::string digitsOf (const std::string& text) { return text.substr (text.find ('.') + 1); }

TEST (WrapperState, BadLengthPrefixChangesNothing)
{
    host::Instance instance, other;
    ASSERT_TRUE (instance.valid() && other.valid());
    instance.setParameter ("master", -9.5f);
    instance.setParameter ("rv_mix", 0.41f);
    instance.run (64);
    other.setParameter ("rv_mix", 0.13f);
    other.run (64);

    const auto kept = wrapperstate::save (instance);
    const auto foreign = wrapperstate::save (other);
    ASSERT_NE (kept, foreign);
    const auto digits = digitsOf (foreign);
    const long long size = std::stoll (foreign.substr (0, foreign.find ('.')));

    const struct
    {
        const char* what;
        std::string text;
    } damaged[] = {
        { "negative count", "-1." + digits },
        { "20-digit count", "99999999999999999999." + digits },
        { "count of 2 GiB", "2147483647." + digits },
        { "count beyond an int", "4294967296." + digits },
        { "count one byte longer than the text", std::to_string (size + 1) + "." + digits },
        { "count one byte shorter than the text", std::to_string (size - 1) + "." + digits },
        { "count of zero before the text", "0." + digits },
        { "text cut short", std::to_string (size) + "." + digits.substr (0, digits.size() / 2) },
        { "count with a sign", "+" + std::to_string (size) + "." + digits },
        { "no count", "." + digits },
        { "no dot", digits },
        { "a foreign character in the text", std::to_string (size) + "." + digits.substr (0, digits.size() - 1) + "=" },
        { "empty", "" },
    };

    for (const auto& bad : damaged)
    {
        SCOPED_TRACE (bad.what);
        EXPECT_NE (wrapperstate::restoreText (instance, bad.text), LV2_STATE_SUCCESS);
        EXPECT_EQ (wrapperstate::save (instance), kept);
    }

    instance.noteOn (0, 60);
    instance.run (512);
    float peak = 0.0f;
    for (float s : instance.left)
        peak = std::max (peak, std::abs (s));
    EXPECT_GT (peak, 0.0f) << "the instance still plays";

    // The same text with its true count is taken.
    EXPECT_EQ (wrapperstate::restoreText (instance, foreign), LV2_STATE_SUCCESS);
    EXPECT_EQ (wrapperstate::save (instance), foreign);
}

TEST (WrapperState, SaveRestoreAndProgramChangesBesideRun)
{
    host::Instance instance;
    ASSERT_TRUE (instance.valid());
    const auto initial = wrapperstate::save (instance);

    // The audio thread: parameter automation (set from the host inside run()), notes, blocks.
    std::atomic<bool> done { false };
    std::atomic<long> blocks { 0 };
    std::atomic<bool> finite { true };
    std::thread audio ([&]
    {
        for (int i = 0; ! done.load(); ++i)
        {
            instance.setParameter ("master", -6.0f - (float) (i % 7));
            instance.setParameter ("rv_mix", 0.1f * (float) (i % 5));
            if (i % 8 == 0)
                instance.noteOn (0, 60 + i % 12);
            if (i % 8 == 4)
                instance.noteOff (0, 60 + (i - 4) % 12);
            instance.run (256);
            for (float s : instance.left)
                if (! std::isfinite (s))
                    finite = false;
            ++blocks;
        }
    });

    // The host's other thread: save, restore and change programs while the audio runs.
    for (int round = 0; round < 30; ++round)
    {
        const auto text = wrapperstate::save (instance);
        EXPECT_FALSE (text.empty());
        EXPECT_EQ (wrapperstate::restoreText (instance, round % 2 == 0 ? text : initial), LV2_STATE_SUCCESS);
        wrapperstate::restoreProgram (instance, (round * 37) % 297);
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    done = true;
    audio.join();
    EXPECT_GT (blocks.load(), 0);
    EXPECT_TRUE (finite.load());
}
} // namespace
