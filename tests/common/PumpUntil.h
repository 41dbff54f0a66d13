#pragma once

// Waiting for something the framework's message loop will bring (a timer's tick, an update
// posted from another thread): the condition itself is checked, with the loop run in between, up
// to a bound far above what it takes even on a loaded machine. A fixed wait guessed how long
// that is, and on a machine with every core busy a tick came later than the guess.

#include <chrono>
#include <thread>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace testwait
{
/** Milliseconds on a quiet machine; a loaded one has been seen to hold a 50 ms timer back for
    more than 150 ms, so the bound leaves a hundredfold margin and more. */
inline constexpr std::chrono::milliseconds generousBound { 20000 };

/** Runs the message loop until `condition` holds or `bound` has passed; whether it holds. */
template <typename Condition>
bool pumpUntil (Condition&& condition, std::chrono::milliseconds bound = generousBound)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    for (;;)
    {
        for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i) {}
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
}
} // namespace testwait
