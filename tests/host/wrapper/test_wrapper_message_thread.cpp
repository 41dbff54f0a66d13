#include "LilvHost.h"
#include "ProcessTools.h"

#include <gtest/gtest.h>

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <X11/Xlib.h>
#include <dirent.h>
#include <dlfcn.h>

#include <fstream>
#include <set>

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
    char pattern[] = "/tmp/vindra_xloss_XXXXXX";
    ASSERT_NE (::mkdtemp (pattern), nullptr);
    const std::string work = pattern, goFile = work + "/go";

    // An X server of this test's own; it prints its display number on its standard output.
    Child xvfb ({ "Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "640x480x24" }, {}, work + "/xvfb.log");
    std::string display;
    for (int i = 0; i < 200 && display.empty(); ++i)
    {
        std::istringstream log (readFile (work + "/xvfb.log"));
        for (std::string line; std::getline (log, line);)
            if (! line.empty() && line.find_first_not_of ("0123456789") == std::string::npos)
                display = ":" + line;
        if (display.empty())
            std::this_thread::sleep_for (50ms);
    }
    ASSERT_FALSE (display.empty()) << "Xvfb did not start:\n" << readFile (work + "/xvfb.log");

    // A headless host (no editor) with DISPLAY naming that server.
    Child hostProcess ({ VINDRA_HOLD_HOST, "render", goFile }, { { "DISPLAY", display } }, work + "/host.log");
    bool ready = false;
    for (int i = 0; i < 600 && ! ready && hostProcess.running(); ++i)
    {
        ready = readFile (work + "/host.log").find ("ready") != std::string::npos;
        if (! ready)
            std::this_thread::sleep_for (50ms);
    }
    ASSERT_TRUE (ready) << readFile (work + "/host.log");

    ASSERT_TRUE (xvfb.stop (SIGKILL, 5s).has_value()) << "Xvfb did not end";
    std::ofstream (goFile) << "go\n";

    const auto status = hostProcess.waitFor (60s);
    const auto log = readFile (work + "/host.log");
    EXPECT_TRUE (proctools::exitedCleanly (status)) << "the host ended with status " << status.value_or (-1) << ":\n" << log;
    EXPECT_NE (log.find ("rendered"), std::string::npos) << log;
    std::system (("rm -rf '" + work + "'").c_str());
}

/** The plug-in's UI entry point, from the same library lilv loaded. */
const LV2UI_Descriptor* uiDescriptor()
{
    void* library = ::dlopen (VINDRA_BUNDLE_DIR "/libVINDRA.so", RTLD_NOW);
    auto* get = library != nullptr ? reinterpret_cast<const LV2UI_Descriptor* (*) (uint32_t)> (::dlsym (library, "lv2ui_descriptor")) : nullptr;
    return get != nullptr ? get (0) : nullptr;
}

/** A host window on the test's display that the plug-in's UI is embedded into. Like a toolkit
    host, it keeps going on X protocol errors (the framework's editor sets window-manager
    properties that a bare Xvfb does not know); Xlib's default handler would end the process. */
struct HostWindow
{
    HostWindow()
    {
        ::XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
        display = ::XOpenDisplay (nullptr);
        if (display != nullptr)
        {
            window = ::XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1200, 800, 0, 0, 0);
            ::XMapWindow (display, window);
            ::XSync (display, False);
        }
    }

    ~HostWindow()
    {
        if (display != nullptr)
        {
            ::XDestroyWindow (display, window);
            ::XCloseDisplay (display);
        }
    }

    Display* display = nullptr;
    Window window = 0;
};

struct Ui
{
    Ui (const LV2UI_Descriptor& d, host::Instance& instance, Window parent) : descriptor (d)
    {
        instanceAccess = { LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (instance.raw()) };
        parentFeature = { LV2_UI__parent, reinterpret_cast<void*> (parent) };
        mapFeature = { LV2_URID__map, &host::UridMap::get().mapFeature };
        idleFeature = { LV2_UI__idleInterface, nullptr };
        const LV2_Feature* features[] { &instanceAccess, &parentFeature, &mapFeature, &idleFeature, nullptr };
        auto write = [] (LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {};
        handle = descriptor.instantiate (&descriptor, VINDRA_LV2_URI, VINDRA_BUNDLE_DIR, write, this, &widget, features);
    }

    void idle (int times)
    {
        const auto* iface = static_cast<const LV2UI_Idle_Interface*> (descriptor.extension_data (LV2_UI__idleInterface));
        for (int i = 0; i < times && iface != nullptr && handle != nullptr; ++i)
        {
            iface->idle (handle);
            std::this_thread::sleep_for (10ms);
        }
    }

    void close()
    {
        if (handle != nullptr)
            descriptor.cleanup (handle);
        handle = nullptr;
    }

    const LV2UI_Descriptor& descriptor;
    LV2_Feature instanceAccess, parentFeature, mapFeature, idleFeature;
    LV2UI_Widget widget = nullptr;
    LV2UI_Handle handle = nullptr;
};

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
} // namespace
