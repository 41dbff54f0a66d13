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

    // Nothing runs: no audio, no editor. Once the start-up work is done (sooner or later on a
    // loaded machine), the plug-in's threads should sleep: wake-ups are counted over whole
    // seconds until one is quiet. Polling every millisecond woke the message thread about 650
    // times in every second, so it never gave a quiet one.
    long wakeUps = 0;
    for (const auto end = std::chrono::steady_clock::now() + 20s;;)
    {
        const long before = contextSwitchesOfThreadsBut (threadsBefore);
        std::this_thread::sleep_for (1s); // the window the wake-ups are counted in
        wakeUps = contextSwitchesOfThreadsBut (threadsBefore) - before;
        if (wakeUps < 100 || std::chrono::steady_clock::now() >= end)
            break;
    }
    EXPECT_LT (wakeUps, 100) << "the plug-in's threads woke " << wakeUps << " times in the last second of 20 with nothing to do";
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

    // The UI thread stays away until the other instance has come and gone. A step that waited
    // for the message loop would wait for this thread's next idle call: the other instance would
    // not be done before the bound, however long the machine took over the steps themselves.
    const auto away = Clock::now();
    while (! done && Clock::now() - away < 30s)
        std::this_thread::sleep_for (5ms);
    const bool doneWhileAway = done;
    ui.idle (5); // lets a step that waits for the message loop finish, so the loader can be joined
    loader.join();

    const auto ms = [] (Clock::duration d) { return std::chrono::duration<double, std::milli> (d).count(); };
    EXPECT_TRUE (valid.load());
    EXPECT_TRUE (doneWhileAway) << "instantiate, run or cleanup waited for the UI thread: instantiate " << ms (create)
                                << " ms, run " << ms (run) << " ms, cleanup " << ms (release) << " ms";
    std::printf ("beside an editor whose UI thread was away: instantiate %.1f ms, run %.1f ms, cleanup %.1f ms\n", ms (create), ms (run), ms (release));
    ui.close();
}
} // namespace
