#include "LilvHost.h"
#include "ProcessTools.h"

#include <gtest/gtest.h>

#include "EditorUi.h" // after the test framework, whose names X11's macros would replace

#include <dirent.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <thread>

// The framework's plug-in message thread as the LV2 wrapper uses it: it sleeps until there is
// work, needs no X server while no editor is open, and the editor exists once per instance.

namespace
{
using namespace std::chrono_literals;
using proctools::Child;
using proctools::readFile;

/** The ids of this process's threads. */
std::set<std::string> threadIds()
{
    std::set<std::string> ids;
    DIR* tasks = ::opendir ("/proc/self/task");
    while (dirent* entry = tasks != nullptr ? ::readdir (tasks) : nullptr)
        if (entry->d_name[0] != '.')
            ids.insert (entry->d_name);
    if (tasks != nullptr)
        ::closedir (tasks);
    return ids;
}

/** Context switches so far of the threads of this process that are not in `excluded`. (The plug-in
    message thread cannot be told by its name: "JUCE Plugin Message Thread" is too long for the
    kernel, which then keeps the process's name.) */
long contextSwitchesOfThreadsBut (const std::set<std::string>& excluded)
{
    long switches = 0;
    for (const auto& id : threadIds())
    {
        if (excluded.count (id) != 0)
            continue;
        std::ifstream status ("/proc/self/task/" + id + "/status");
        for (std::string line; std::getline (status, line);)
            if (line.find ("ctxt_switches:") != std::string::npos)
                switches += std::stol (line.substr (line.find (':') + 1));
    }
    return switches;
}

TEST (WrapperMessageThread, SleepsWhileThereIsNoWork)
{
    host::World::get();
    const auto threadsBefore = threadIds(); // this thread, and a sanitizer's own if there is one
    host::Instance instance;
    ASSERT_TRUE (instance.valid());
    std::this_thread::sleep_for (1s); // start-up work (parameter timers back off) settles

    // Nothing runs: no audio, no editor. The plug-in's threads should sleep.
    const long before = contextSwitchesOfThreadsBut (threadsBefore);
    std::this_thread::sleep_for (1s);
    const long wakeUps = contextSwitchesOfThreadsBut (threadsBefore) - before;
    // Polling every millisecond woke the message thread about 650 times in this second.
    EXPECT_LT (wakeUps, 100) << "the plug-in's threads woke " << wakeUps << " times in 1 s with nothing to do";
}

TEST (WrapperMessageThread, HeadlessHostOutlivesItsXServer)
{
    const proctools::WorkFolder folder ("vindra_xloss_");
    ASSERT_TRUE (folder.valid());
    const std::string work = folder.path, goFile = work + "/go";

    // An X server of this test's own.
    auto xvfb = proctools::startXServer ("640x480x24", {}, work + "/xvfb.log");
    ASSERT_FALSE (xvfb.display.empty()) << "Xvfb did not start:\n" << readFile (work + "/xvfb.log");

    // A headless host (no editor) with DISPLAY naming that server.
    Child hostProcess ({ VINDRA_HOLD_HOST, "render", goFile }, { { "DISPLAY", xvfb.display } }, work + "/host.log");
    bool ready = false;
    for (int i = 0; i < 600 && ! ready && hostProcess.running(); ++i)
    {
        ready = readFile (work + "/host.log").find ("ready") != std::string::npos;
        if (! ready)
            std::this_thread::sleep_for (50ms);
    }
    ASSERT_TRUE (ready) << readFile (work + "/host.log");

    ASSERT_TRUE (xvfb.process->stop (SIGKILL, 5s).has_value()) << "Xvfb did not end";
    std::ofstream (goFile) << "go\n";

    const auto status = hostProcess.waitFor (60s);
    const auto log = readFile (work + "/host.log");
    EXPECT_TRUE (proctools::exitedCleanly (status)) << "the host ended with status " << status.value_or (-1) << ":\n" << log;
    EXPECT_NE (log.find ("rendered"), std::string::npos) << log;
}

using hostui::HostWindow;
using hostui::Ui;
using hostui::uiDescriptor;

TEST (WrapperEditor, ASecondUiOnTheSameInstanceIsRefused)
{
    HostWindow window;
    if (window.display == nullptr)
        GTEST_SKIP() << "needs an X display (ctest runs every test on its own Xvfb)";
    const auto* descriptor = uiDescriptor();
    ASSERT_NE (descriptor, nullptr);
    host::Instance instance, other;
    ASSERT_TRUE (instance.valid() && other.valid());

    Ui first (*descriptor, instance, window.window);
    ASSERT_NE (first.handle, nullptr);
    first.idle (5);

    Ui second (*descriptor, instance, window.window);
    if (second.handle != nullptr)
    {
        // It wraps the first UI's editor: closing both would delete that twice. Leave it.
        second.handle = nullptr;
        FAIL() << "a second UI was made on an instance that already shows one";
    }

    // Another instance has an editor of its own; closing the first UI lets this instance open one again.
    Ui ofOther (*descriptor, other, window.window);
    EXPECT_NE (ofOther.handle, nullptr);
    ofOther.idle (3);
    first.close();
    Ui again (*descriptor, instance, window.window);
    EXPECT_NE (again.handle, nullptr);
    again.idle (3);
    again.close();
    ofOther.close();
}

// While any editor is open, the framework's message loop runs only when the host's UI thread
// calls idle. A host may keep that thread from idling for seconds (busy, or waiting for its
// loading thread): creating, running and freeing another instance must not wait for it.
TEST (WrapperEditor, AnotherInstanceLivesWhileTheUiThreadMakesNoIdleCall)
{
    HostWindow window;
    if (window.display == nullptr)
        GTEST_SKIP() << "needs an X display (ctest runs every test on its own Xvfb)";
    const auto* descriptor = uiDescriptor();
    ASSERT_NE (descriptor, nullptr);
    host::Instance shown;
    ASSERT_TRUE (shown.valid());
    Ui ui (*descriptor, shown, window.window);
    ASSERT_NE (ui.handle, nullptr);
    ui.idle (5);

    using Clock = std::chrono::steady_clock;
    Clock::duration create {}, run {}, release {};
    std::atomic<bool> done { false }, valid { false };
    std::thread loader ([&]
    {
        auto t = Clock::now();
        auto other = std::make_unique<host::Instance>();
        create = Clock::now() - t;
        valid = other->valid();
        t = Clock::now();
        if (valid)
        {
            other->noteOn (0, 60);
            other->run (256);
        }
        run = Clock::now() - t;
        t = Clock::now();
        other.reset();
        release = Clock::now() - t;
        done = true;
    });

    // The UI thread is away for 3 s, or until the other instance has come and gone.
    const auto away = Clock::now();
    while (! done && Clock::now() - away < 3s)
        std::this_thread::sleep_for (5ms);
    ui.idle (5); // lets a step that waits for the message loop finish, so the loader can be joined
    loader.join();

    // An instance takes a few milliseconds to make; far longer under a sanitizer.
   #if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const auto limit = 1000ms;
   #else
    const auto limit = 100ms;
   #endif
    const auto ms = [] (Clock::duration d) { return std::chrono::duration<double, std::milli> (d).count(); };
    EXPECT_TRUE (valid.load());
    EXPECT_LT (create, limit) << "instantiate took " << ms (create) << " ms";
    EXPECT_LT (run, limit) << "run took " << ms (run) << " ms";
    EXPECT_LT (release, limit) << "cleanup took " << ms (release) << " ms";
    std::printf ("beside an editor whose UI thread was away: instantiate %.1f ms, run %.1f ms, cleanup %.1f ms\n", ms (create), ms (run), ms (release));
    ui.close();
}
} // namespace
