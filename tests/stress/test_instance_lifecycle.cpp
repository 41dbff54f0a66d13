#include "LilvHost.h"
#include "test_sound_analysis.h"

#include <gtest/gtest.h>

#include "EditorUi.h" // after the test framework, whose names X11's macros would replace

#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

// Instances created, played and freed on a host thread while another instance plays on an audio
// thread, as a host does when the user adds and removes tracks during playback: once with no
// editor open, and once with the playing instance's editor open, whose UI thread then runs the
// framework's message loop (and every instance's timers) in its idle calls and now and then
// stops calling for a while. The brief instances live around one period of the framework's
// parameter-state timer (100 ms) and change many parameters just before they are freed, so any
// timer work near their construction or destruction would meet them. A fault there crashes the
// process, which fails the test.

namespace
{
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

int cyclesFromEnvironment()
{
    const char* text = std::getenv ("VINDRA_LIFECYCLE_CYCLES");
    const int n = text != nullptr ? std::atoi (text) : 0;
    return n > 0 ? n : 600;
}

using analysis::allFinite;

const char* const changedIds[] = { "a_pos", "b_pos", "a_niva", "b_niva", "f1_frek", "f1_res", "f2_frek", "f2_res", "driv",
                                   "amp_a", "amp_d", "amp_s", "amp_r", "e2_a", "e2_d", "e2_s", "e2_r", "ch_mix", "dl_mix",
                                   "rv_mix", "makro1", "makro2", "makro3", "makro4", "steg_1", "steg_2", "steg_3", "steg_4" };

/** Plays an instance on an audio thread of its own, at about the pace of 256 samples at 48 kHz. */
class Player
{
public:
    explicit Player (host::Instance& instanceIn) : instance (instanceIn), thread ([this] { play(); }) {}
    ~Player() { stop(); }

    void stop()
    {
        stopping = true;
        if (thread.joinable())
            thread.join();
    }

    std::atomic<bool> finite { true };
    std::atomic<int> blocks { 0 };

private:
    void play()
    {
        for (int block = 0; ! stopping.load(); ++block)
        {
            if (block % 64 == 0)
                instance.noteOn (0, 48 + block / 64 % 24);
            if (block % 64 == 40)
                instance.noteOff (0, 48 + block / 64 % 24);
            instance.setParameter ("a_pos", (float) (block % 100) / 100.0f);
            instance.run (256);
            if (! allFinite (instance.left) || ! allFinite (instance.right))
                finite = false;
            ++blocks;
            std::this_thread::sleep_for (5ms);
        }
    }

    host::Instance& instance;
    std::atomic<bool> stopping { false };
    std::thread thread;
};

/** Creates, plays and frees `cycles` brief instances on this thread, counting the cycles done. */
void cycleBriefInstances (int cycles, int& completed)
{
    std::mt19937 random (1234);
    std::uniform_int_distribution<int> lifetimeMs (85, 115);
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
            if (Clock::now() - born + 10ms >= lifetime)
                for (size_t k = 0; k < std::size (changedIds); ++k)
                    brief.setParameter (changedIds[k], (float) ((i + (int) k + block) % 10) / 10.0f);
            brief.run (256);
            ASSERT_TRUE (allFinite (brief.left) && allFinite (brief.right)) << "cycle " << i;
            std::this_thread::sleep_for (5ms);
            ++block;
        } while (Clock::now() - born < lifetime);
        ++completed;
    }
}

double secondsSince (Clock::time_point start) { return std::chrono::duration<double> (Clock::now() - start).count(); }
} // namespace

TEST (InstanceLifecycle, CreatePlayFreeBesideAPlayingInstance)
{
    const int cycles = cyclesFromEnvironment();
    host::Instance loaded;
    ASSERT_TRUE (loaded.valid());
    Player player (loaded);

    const auto start = Clock::now();
    int completed = 0;
    cycleBriefInstances (cycles, completed);
    const double seconds = secondsSince (start);
    player.stop();

    EXPECT_EQ (completed, cycles);
    EXPECT_TRUE (player.finite.load());
    EXPECT_GT (player.blocks.load(), 0);
    std::printf ("%d cycles in %.1f s beside %d blocks of the playing instance\n", completed, seconds, player.blocks.load());
}

TEST (InstanceLifecycle, CreatePlayFreeBesideAnOpenEditor)
{
    hostui::HostWindow window;
    if (window.display == nullptr)
        GTEST_SKIP() << "needs an X display (ctest runs every test on its own Xvfb)";
    const auto* descriptor = hostui::uiDescriptor();
    ASSERT_NE (descriptor, nullptr);
    const int cycles = cyclesFromEnvironment();
    host::Instance loaded;
    ASSERT_TRUE (loaded.valid());
    Player player (loaded);

    // The host's UI thread: it shows the playing instance's editor and idles it every 2 ms (a
    // busy message loop meets more of the brief instances), but now and then does something else
    // for 300 ms.
    std::atomic<bool> closing { false };
    std::atomic<int> shown { -1 }, idleCalls { 0 }; // shown: -1 until the UI thread has tried
    std::thread uiThread ([&]
    {
        hostui::Ui ui (*descriptor, loaded, window.window);
        shown = ui.handle != nullptr ? 1 : 0;
        for (int i = 1; ! closing.load() && ui.handle != nullptr; ++i)
        {
            ui.idle (1, 2ms);
            ++idleCalls;
            if (i % 200 == 0)
                std::this_thread::sleep_for (300ms);
        }
        ui.close();
    });
    while (shown.load() < 0)
        std::this_thread::sleep_for (10ms);

    const auto start = Clock::now();
    int completed = 0;
    if (shown.load() == 1)
        cycleBriefInstances (cycles, completed);
    const double seconds = secondsSince (start);
    closing = true;
    uiThread.join();
    player.stop();

    ASSERT_EQ (shown.load(), 1) << "the editor did not open";
    EXPECT_EQ (completed, cycles);
    EXPECT_TRUE (player.finite.load());
    std::printf ("%d cycles in %.1f s beside an open editor (%d idle calls) and %d blocks of its instance\n", completed, seconds,
                 idleCalls.load(), player.blocks.load());
}
