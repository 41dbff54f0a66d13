#include "ProcessTools.h"

#include <gtest/gtest.h>

// After the test framework, whose names X11's macros would replace.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

// A user's first click on the editor, made the moment its window shows the button, must count:
// on a busy machine such a click used to sit unseen in the X library's queue for as long as no
// further bytes came from the X server.

namespace
{
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

/** Every core kept busy by a spinning thread for as long as this lives. */
class BusyCores
{
public:
    BusyCores()
    {
        for (unsigned i = 0; i < std::max (1u, std::thread::hardware_concurrency()); ++i)
            threads.emplace_back ([this]
            {
                while (! done.load (std::memory_order_relaxed))
                    continue;
            });
    }

    ~BusyCores()
    {
        done = true;
        for (auto& t : threads)
            t.join();
    }

private:
    std::atomic<bool> done { false };
    std::vector<std::thread> threads;
};

/** What a user sees and does, on a connection of its own: it watches the screen, clicks, and
    watches for the window the click opens. */
class User
{
public:
    // X errors are ignored, as the editor's window may go while it is looked at; Xlib's default
    // handler would end the process.
    User() : display ((::XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; }), ::XOpenDisplay (nullptr))) {}
    ~User()
    {
        if (display != nullptr)
            ::XCloseDisplay (display);
    }

    /** True once the editor's "SAVE" button (design bounds 808, 18, 70 x 28) is on the screen:
        its face in the raised colour and its label's light letters. */
    bool seesTheSaveButton (Window editor)
    {
        XWindowAttributes attributes {};
        if (::XGetWindowAttributes (display, editor, &attributes) == 0 || attributes.map_state != IsViewable)
            return false;
        XImage* image = ::XGetImage (display, editor, 808, 18, 70, 28, AllPlanes, ZPixmap);
        if (image == nullptr)
            return false;
        int face = 0, label = 0;
        for (int y = 0; y < 28; ++y)
            for (int x = 0; x < 70; ++x)
            {
                const auto pixel = XGetPixel (image, x, y) & 0xffffff;
                face += pixel == 0x1e232b;    // PelkColours::raised
                label += pixel == 0xdfe2e6;   // PelkColours::text
            }
        XDestroyImage (image);
        return face > 70 * 28 / 2 && label >= 20;
    }

    /** Presses and releases the first button at a point of the window, as a mouse does. */
    void clickAt (Window window, int x, int y)
    {
        int rootX = 0, rootY = 0;
        Window child = 0;
        ::XTranslateCoordinates (display, window, DefaultRootWindow (display), x, y, &rootX, &rootY, &child);
        ::XTestFakeMotionEvent (display, -1, rootX, rootY, CurrentTime);
        ::XTestFakeButtonEvent (display, 1, True, CurrentTime);
        ::XTestFakeButtonEvent (display, 1, False, CurrentTime);
        ::XFlush (display);
    }

    /** The pointer to the screen's far corner, where no window of the test lies. */
    void movePointerAway()
    {
        const auto* screen = DefaultScreenOfDisplay (display);
        ::XTestFakeMotionEvent (display, -1, screen->width - 1, screen->height - 1, CurrentTime);
        ::XFlush (display);
    }

    /** True when a top-level window with one of these titles is on the screen. */
    bool seesWindowTitled (const std::vector<std::string>& titles)
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (::XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
            return false;
        bool seen = false;
        for (unsigned int i = 0; i < count && ! seen; ++i)
        {
            XTextProperty name {};
            if (::XGetWMName (display, children[i], &name) == 0 || name.value == nullptr)
                continue;
            const std::string title (reinterpret_cast<const char*> (name.value), name.nitems);
            ::XFree (name.value);
            XWindowAttributes attributes {};
            seen = std::find (titles.begin(), titles.end(), title) != titles.end()
                && ::XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable;
        }
        if (children != nullptr)
            ::XFree (children);
        return seen;
    }

    Display* const display;
};

enum class Outcome { opened, lost, neverDrawn };

/** A fresh host process showing a fresh editor, idled as jalv does: the user clicks "SAVE" the
    moment it is drawn, and the save dialog must then open within `bound`. */
Outcome clickSaveAsSoonAsDrawn (User& user, const std::map<std::string, std::string>& env, const std::string& log,
                                std::chrono::milliseconds bound)
{
    user.movePointerAway();   // the button would be drawn lit under it
    proctools::Child host ({ VINDRA_UI_HOST }, env, log);

    // The editor is drawn within seconds even on a loaded machine; the user looks every millisecond.
    const auto giveUp = Clock::now() + 30s;
    Window editor = 0;
    const std::regex announced (R"(window (\d+)\n)");
    for (std::smatch m; editor == 0 && host.running() && Clock::now() < giveUp; std::this_thread::sleep_for (1ms))
    {
        const auto text = proctools::readFile (log);
        if (std::regex_search (text, m, announced))
            editor = (Window) std::stoul (m[1]);
    }
    bool drawn = false;
    while (editor != 0 && ! (drawn = user.seesTheSaveButton (editor)) && Clock::now() < giveUp)
        std::this_thread::sleep_for (1ms);
    if (! drawn)
        return Outcome::neverDrawn;

    user.clickAt (editor, 808 + 35, 18 + 14);
    for (const auto deadline = Clock::now() + bound; Clock::now() < deadline; std::this_thread::sleep_for (5ms))
        if (user.seesWindowTitled ({ "Save sound", "Spara ljud" }))
        {
            EXPECT_TRUE (proctools::exitedCleanly (host.stop (SIGTERM, 20s))) << proctools::readFile (log);
            return Outcome::opened;
        }
    return Outcome::lost;
}

// The user's first click on "SAVE", the moment the button is drawn, with every core busy: in
// each of many fresh hosts the save dialog opens. (A click the framework read into the X
// library's queue by a call of its own, such as the check whether a paint has been shown, was
// dispatched only when more bytes came from the X server: about one such click in six opened
// nothing here, one in eight in jalv.) VINDRA_FIRST_CLICK_TRIES sets the number of hosts.
TEST (EditorFirstClick, CountsTheMomentTheEditorIsDrawn)
{
    User user;
    if (user.display == nullptr)
        GTEST_SKIP() << "needs an X display (ctest runs every test on its own Xvfb)";
    proctools::WorkFolder folder ("vindra_first_click_");
    ASSERT_TRUE (folder.valid());
    const std::map<std::string, std::string> env { { "HOME", folder.home } };

    const int tries = std::getenv ("VINDRA_FIRST_CLICK_TRIES") != nullptr ? std::atoi (std::getenv ("VINDRA_FIRST_CLICK_TRIES")) : 30;
    // A dialog opens within a few tens of milliseconds of the click, a few hundred on a busy machine.
    const auto bound = 5s;
    std::vector<int> lost, neverDrawn;
    {
        BusyCores load;
        for (int i = 0; i < tries; ++i)
        {
            const auto outcome = clickSaveAsSoonAsDrawn (user, env, folder.path + "/host" + std::to_string (i) + ".log", bound);
            if (outcome == Outcome::lost)
                lost.push_back (i);
            if (outcome == Outcome::neverDrawn)
                neverDrawn.push_back (i);
        }
    }
    auto listed = [] (const std::vector<int>& tried)
    {
        std::string text;
        for (const int i : tried)
            text += " " + std::to_string (i);
        return text;
    };
    EXPECT_EQ (neverDrawn.size(), 0u) << "hosts that never showed the editor's SAVE button, of " << tries << ":" << listed (neverDrawn);
    EXPECT_EQ (lost.size(), 0u) << "first clicks that opened no save dialog within " << bound.count() << " s, of " << tries << ":" << listed (lost);
}
} // namespace
