#include "LilvHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

// Instances created, played and freed on a host thread while another instance plays on an audio
// thread, as a host does when the user adds and removes tracks during playback. The framework
// runs each instance's parameter-state timer (every 100 ms) on its message thread meanwhile;
// the brief instances live around one timer period and change many parameters just before
// they are freed, so a timer callback often runs near their construction or destruction. A
// fault there crashes the process, which fails the test.

namespace
{
using Clock = std::chrono::steady_clock;

int cyclesFromEnvironment()
{
    const char* text = std::getenv ("VINDRA_LIFECYCLE_CYCLES");
    const int n = text != nullptr ? std::atoi (text) : 0;
    return n > 0 ? n : 600;
}

bool allFinite (const std::vector<float>& samples)
{
    for (float s : samples)
        if (! std::isfinite (s))
            return false;
    return true;
}

const char* const changedIds[] = { "a_pos", "b_pos", "a_niva", "b_niva", "f1_frek", "f1_res", "f2_frek", "f2_res", "driv",
                                   "amp_a", "amp_d", "amp_s", "amp_r", "e2_a", "e2_d", "e2_s", "e2_r", "ch_mix", "dl_mix",
                                   "rv_mix", "makro1", "makro2", "makro3", "makro4", "steg_1", "steg_2", "steg_3", "steg_4" };
} // namespace

TEST (InstanceLifecycle, CreatePlayFreeBesideAPlayingInstance)
{
    const int cycles = cyclesFromEnvironment();
    host::Instance loaded;
    ASSERT_TRUE (loaded.valid());

    std::atomic<bool> stop { false }, loadedFinite { true };
    std::atomic<int> loadedBlocks { 0 };
    std::thread audio ([&]
    {
        for (int block = 0; ! stop.load(); ++block)
        {
            if (block % 64 == 0)
                loaded.noteOn (0, 48 + block / 64 % 24);
            if (block % 64 == 40)
                loaded.noteOff (0, 48 + block / 64 % 24);
            loaded.setParameter ("a_pos", (float) (block % 100) / 100.0f);
            loaded.run (256);
            if (! allFinite (loaded.left) || ! allFinite (loaded.right))
                loadedFinite = false;
            ++loadedBlocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (5)); // about the pace of 256 samples at 48 kHz
        }
    });

    std::mt19937 random (1234);
    std::uniform_int_distribution<int> lifetimeMs (85, 115);
    const auto start = Clock::now();
    int completed = 0;
    for (int i = 0; i < cycles; ++i)
    {
        const auto born = Clock::now();
        const auto lifetime = std::chrono::milliseconds (lifetimeMs (random));
        host::Instance brief (48000.0, 256);
        ASSERT_TRUE (brief.valid()) << "cycle " << i;
        brief.noteOn (0, 60);
        int block = 0;
        do
        {
            if (Clock::now() - born + std::chrono::milliseconds (10) >= lifetime)
                for (size_t k = 0; k < std::size (changedIds); ++k)
                    brief.setParameter (changedIds[k], (float) ((i + (int) k + block) % 10) / 10.0f);
            brief.run (256);
            ASSERT_TRUE (allFinite (brief.left) && allFinite (brief.right)) << "cycle " << i;
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
            ++block;
        } while (Clock::now() - born < lifetime);
        ++completed;
    }
    const double seconds = std::chrono::duration<double> (Clock::now() - start).count();

    stop = true;
    audio.join();
    EXPECT_EQ (completed, cycles);
    EXPECT_TRUE (loadedFinite.load());
    EXPECT_GT (loadedBlocks.load(), 0);
    std::printf ("%d cycles in %.1f s beside %d blocks of the playing instance\n", completed, seconds, loadedBlocks.load());
}
