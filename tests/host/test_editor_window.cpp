// Smoke test of the editor in a real LV2 host: the built bundle opened with its own UI in
// jalv.gtk3 (the plug-in's X11 UI embedded through suil), on a JACK server with the dummy
// backend, on the X display the test runs under (xvfb-run in CI). A screenshot of the host's
// window must show the editor; the save dialog must take typed keys and save, and say so when it
// cannot; a click on the language button must store the choice and rebuild the panel; a host resize must scale it; quitting from the host's menu must close UI and
// instance cleanly.

#include "ProcessTools.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
using namespace std::chrono_literals;

using proctools::Child;
using proctools::exists;
using proctools::exitedCleanly;
using proctools::isDirectory;
using proctools::readFile;

class EditorWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs an X display (the test script runs ctest under xvfb-run)";
        if (const auto why = proctools::whyNoPluginHost(); ! why.empty())
            GTEST_SKIP() << why;

        folder = std::make_unique<proctools::WorkFolder> ("vindra_window_");
        ASSERT_TRUE (folder->valid());
        work = folder->path;
        home = folder->home;

        env = proctools::hostEnvironment (home, "vindra_window_");
    }

    void TearDown() override
    {
        // Stopped as a user would, if a failed test left them running: a JACK server that is
        // killed leaves its entry in the shared registry, which holds only a few.
        if (jalv != nullptr)
            jalv->stop (SIGTERM, 10s);
        if (jack != nullptr)
            jack->stop (SIGTERM, 10s);
        jalv.reset();
        jack.reset();
        folder.reset();
    }

    // Runs a short tool to its end; its output, or nothing when it failed or hung.
    std::optional<std::string> run (std::vector<std::string> args, std::chrono::milliseconds timeout = 20s)
    {
        return proctools::runTool (std::move (args), env, work + "/tool.txt", timeout);
    }

    // A JACK server with the dummy backend, and jalv.gtk3 showing the plug-in's own UI in it; the
    // id of jalv's top-level window, which carries the plug-in's name.
    std::string openInJalv()
    {
        jack = proctools::startJackServer (env, work + "/jackd.log", work + "/tool.txt");
        if (jack == nullptr)
        {
            ADD_FAILURE() << "JACK dummy server did not start:\n" << readFile (work + "/jackd.log");
            return {};
        }

        // A server that has only just started may still turn a client away: jalv is started again then.
        std::string window;
        for (int attempt = 0; attempt < 3 && window.empty(); ++attempt)
        {
            jalv = std::make_unique<Child> (std::vector<std::string> { "jalv.gtk3", VINDRA_LV2_URI }, env, work + "/jalv.log");
            for (int i = 0; i < 150 && window.empty() && jalv->running(); ++i)
            {
                if (auto found = run ({ "xdotool", "search", "--onlyvisible", "--name", "^VINDRA$" }, 5s))
                    window = found->substr (0, found->find ('\n'));
                else
                    std::this_thread::sleep_for (200ms);
            }
            if (window.empty() && readFile (work + "/jalv.log").find ("Failed to connect to audio system") == std::string::npos)
                break;
        }
        if (window.empty())
            ADD_FAILURE() << "no VINDRA window appeared:\n" << readFile (work + "/jalv.log");
        else if (readFile (work + "/jalv.log").find ("vindra:UI") == std::string::npos)
            ADD_FAILURE() << "jalv did not load the plug-in's own UI:\n" << readFile (work + "/jalv.log");
        return window;
    }

    std::unique_ptr<proctools::WorkFolder> folder;
    std::string work, home;
    std::map<std::string, std::string> env;
    std::unique_ptr<Child> jack, jalv;
};

// Pixel counts of the colours that only the editor paints in such amounts.
struct Histogram
{
    long ground = 0, panel = 0, sodium = 0, total = 0;
};

Histogram histogramOf (const std::string& text)
{
    Histogram h;
    std::istringstream lines (text);
    std::string line;
    const std::regex row (R"(^\s*(\d+):.*(#[0-9A-Fa-f]{6}))");
    std::smatch m;
    while (std::getline (lines, line))
    {
        if (! std::regex_search (line, m, row))
            continue;
        const long count = std::stol (m[1]);
        std::string colour = m[2];
        for (auto& c : colour) c = (char) std::toupper ((unsigned char) c);
        h.total += count;
        if (colour == "#0E1014") h.ground += count;
        if (colour == "#161A20") h.panel += count;
        if (colour == "#FFB03A") h.sodium += count;
    }
    return h;
}

// Retries a check until it holds or the time is up (the UI paints and resizes on its own timers).
template <typename Check>
bool eventually (Check check, std::chrono::milliseconds timeout = 15s)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;)
    {
        if (check())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for (250ms);
    }
}

// The panel ground shows between the cards of the 1100 x 720 editor, the macro card is
// panel-coloured (1076 x 88), and "SNURRA" is a solid amber button (100 x 36): a blank or
// foreign window has none.
bool looksLikeTheEditor (const Histogram& h, long area)
{
    return h.ground > area / 10 && h.panel > 1076L * 88 / 2 && h.sodium > 100L * 36 / 2;
}

// Photographs the editor until it is painted, into `shot`: two photographs in a row look like the
// editor and agree on each colour within 1 % (at rest only a few small things change on it, while
// a picture taken during a paint differs much from the next one). False when that does not happen
// within the bound.
template <typename Photograph>
bool photographPainted (Photograph photograph, long area, Histogram& shot)
{
    auto agree = [] (long a, long b) { return std::abs (a - b) * 100 <= std::max (a, b); };
    Histogram previous;
    return eventually ([&]
    {
        previous = std::exchange (shot, photograph());
        return looksLikeTheEditor (shot, area)
            && agree (shot.ground, previous.ground) && agree (shot.panel, previous.panel) && agree (shot.sodium, previous.sodium);
    });
}

TEST_F (EditorWindow, OpensInJalvShowsTheEditorAndClosesCleanly)
{
    const auto window = openInJalv();
    ASSERT_FALSE (window.empty());

    // Photograph the host's window once the editor has painted.
    const std::string shot = "editor_window.png";   // kept in the test's working folder
    auto histogramOfShot = [&] (const std::string& file)
    {
        if (! run ({ "import", "-window", window, file }))
            return Histogram {};
        return histogramOf (run ({ "convert", file, "-format", "%c", "histogram:info:-" }).value_or (""));
    };
    Histogram h;
    EXPECT_TRUE (photographPainted ([&] { return histogramOfShot (shot); }, 1100L * 720, h))
        << "screenshot " << shot << ": ground " << h.ground << ", panel " << h.panel << ", amber " << h.sodium;

    const auto geometry = run ({ "xdotool", "getwindowgeometry", window });
    ASSERT_TRUE (geometry);
    EXPECT_NE (geometry->find ("1100x"), std::string::npos) << *geometry;

    // A real opening makes the user folder; nothing was clicked, so no settings were written.
    EXPECT_TRUE (isDirectory (home + "/Music/Zelmora/VINDRA Presets"));
    const auto settings = home + "/.config/Zelmora/QUELLSAL.settings";
    EXPECT_FALSE (exists (settings));

    const auto tree = run ({ "xwininfo", "-root", "-tree" });
    ASSERT_TRUE (tree);
    const std::regex editorWindow (R"(1100x720\+\d+\+\d+\s+\+(\d+)\+(\d+))");
    std::string x, y;
    for (auto it = std::sregex_iterator (tree->begin(), tree->end(), editorWindow); it != std::sregex_iterator(); ++it)
        x = (*it)[1], y = (*it)[2];   // the innermost one is listed last
    ASSERT_FALSE (x.empty()) << *tree;
    auto clickAt = [&] (int designX, int designY)
    {
        run ({ "xdotool", "mousemove", std::to_string (std::stoi (x) + designX), std::to_string (std::stoi (y) + designY), "click", "1" });
    };

    // "SPARA" ("SAVE": no settings yet, and the test's locale is not Swedish) at design position
    // 808, 18, 70 x 28 opens the save dialog with the keyboard in its name field: what is typed
    // goes after the sound's name, and Return saves it into the user folder.
    const auto folder = home + "/Music/Zelmora/VINDRA Presets";
    auto shownDialog = [&]
    {
        const auto found = run ({ "xdotool", "search", "--onlyvisible", "--name", "^Save sound$" }, 5s);
        return found ? found->substr (0, found->find ('\n')) : std::string();
    };
    // The dialog's window, once it is shown and has the keyboard (typed keys go to the window
    // with the focus).
    auto openSaveDialog = [&]
    {
        clickAt (843, 32);
        std::string dialog;
        eventually ([&] { return ! (dialog = shownDialog()).empty(); });
        EXPECT_TRUE (dialog.empty() || eventually ([&]
        {
            const auto focus = run ({ "xdotool", "getwindowfocus" }, 5s).value_or ("");
            return focus.substr (0, focus.find ('\n')) == dialog;
        })) << "the save dialog did not take the keyboard";
        return dialog;
    };
    auto savedSounds = [&] { return run ({ "find", home, "-name", "*.vindra" }).value_or ("?"); };

    auto dialog = openSaveDialog();
    ASSERT_FALSE (dialog.empty()) << "no save dialog appeared";
    run ({ "xdotool", "type", "--delay", "40", " zz" });
    run ({ "xdotool", "key", "Return" });
    EXPECT_TRUE (eventually ([&] { return savedSounds().find (" zz.vindra") != std::string::npos; }))
        << "the typed name was not saved; sounds: " << savedSounds();
    EXPECT_TRUE (eventually ([&] { return ! run ({ "xdotool", "search", "--onlyvisible", "--name", "^Save sound$" }, 5s); }))
        << "the dialog stayed open after a save";

    // The user folder replaced by a file: the save fails, the dialog says so in its amber-red
    // notice and stays open, and nothing is written.
    ASSERT_EQ (std::system (("rm -rf '" + folder + "' && echo x > '" + folder + "'").c_str()), 0);
    const auto before = savedSounds();
    dialog = openSaveDialog();
    ASSERT_FALSE (dialog.empty()) << "no save dialog appeared the second time";
    run ({ "xdotool", "type", "--delay", "40", " yy" });
    run ({ "xdotool", "key", "Return" });
    long warning = 0;
    EXPECT_TRUE (eventually ([&]
    {
        if (! run ({ "import", "-window", dialog, "save_failed.png" }))
            return false;
        const auto colours = run ({ "convert", "save_failed.png", "-format", "%c", "histogram:info:-" }).value_or ("");
        std::smatch m;
        const std::regex concrete (R"(\s(\d+):[^\n]*#FF6A3D)", std::regex::icase);
        warning = std::regex_search (colours, m, concrete) ? std::stol (m[1]) : 0;
        return warning > 100;
    })) << "no failure notice in the dialog; concrete pixels " << warning;
    EXPECT_EQ (savedSounds(), before);
    EXPECT_EQ (readFile (folder), "x\n");
    // Escape goes to whichever window has the focus; on a busy machine the dialog may not have
    // it back yet after the failed save, so it is given the focus, and the key is sent again
    // while the dialog stays open.
    EXPECT_TRUE (eventually ([&]
    {
        if (shownDialog().empty())
            return true;
        run ({ "xdotool", "windowfocus", "--sync", dialog }, 5s);
        run ({ "xdotool", "key", "Escape" });
        return eventually ([&] { return shownDialog().empty(); }, 3s);
    }, 30s)) << "Escape did not close the dialog";
    ::unlink (folder.c_str());

    // The language button (design position 200, 18, 38 x 14) over the embedded editor: the
    // choice is stored and the panel rebuilt in Swedish from the host-driven message loop.
    clickAt (219, 25);
    EXPECT_TRUE (eventually ([&] { return readFile (settings).find ("name=\"sprak\" val=\"sv\"") != std::string::npos; }))
        << readFile (settings);

    const std::string swedishShot = "editor_window_sv.png";
    long changedPixels = 0;
    EXPECT_TRUE (eventually ([&]
    {
        if (! run ({ "import", "-window", window, swedishShot }))
            return false;
        // compare exits 1 when the pictures differ, so it runs as a plain child and its count is read.
        Child comparison ({ "compare", "-metric", "AE", shot, swedishShot, "null:" }, env, work + "/compare.txt");
        comparison.waitFor (20s);
        changedPixels = std::atol (readFile (work + "/compare.txt").c_str());
        return changedPixels > 500;
    })) << "the rebuilt panel shows other texts; changed pixels " << changedPixels;

    // The host resizes its window (kept inside Xvfb's default 1280 x 1024 screen): the editor
    // follows at scale 1.15, 1265 x 828, under the host's 25-pixel menu bar.
    run ({ "xdotool", "windowsize", window, "1265", "853" });
    std::string resizedTree;
    EXPECT_TRUE (eventually ([&]
    {
        resizedTree = run ({ "xwininfo", "-root", "-tree" }).value_or ("");
        return resizedTree.find ("1265x828+0+0") != std::string::npos;
    })) << resizedTree;
    // 1.32 times the area at scale 1.15; edges and text antialias, so amber grows a little less.
    Histogram large;
    EXPECT_TRUE (eventually ([&]
    {
        large = histogramOfShot ("editor_window_large.png");
        return large.ground > h.ground * 5 / 4 && large.sodium > h.sodium * 11 / 10;
    })) << "ground " << large.ground << " vs " << h.ground << ", amber " << large.sodium << " vs " << h.sodium;

    // The user drags the editor's corner sideways only: the editor keeps the panel's shape, and
    // the host's window follows it.
    const int cornerX = std::stoi (x) + 1265 - 4, cornerY = std::stoi (y) + 828 - 4;
    run ({ "xdotool", "mousemove", std::to_string (cornerX), std::to_string (cornerY), "mousedown", "1" });
    for (int step = 1; step <= 4; ++step)
    {
        run ({ "xdotool", "mousemove", std::to_string (cornerX + 30 * step), std::to_string (cornerY) });
        std::this_thread::sleep_for (100ms);
    }
    run ({ "xdotool", "mouseup", "1" });
    // The editor's width and height follow the drag one after the other, so the shape is judged
    // once the editor has grown and stopped changing.
    int draggedWidth = 0, draggedHeight = 0;
    auto keepsTheShape = [&] { return std::abs ((double) draggedWidth / draggedHeight - 1100.0 / 720.0) < 0.01; };
    EXPECT_TRUE (eventually ([&]
    {
        const auto now = run ({ "xwininfo", "-root", "-tree" }).value_or ("");
        const auto before = std::make_pair (draggedWidth, draggedHeight);
        const std::regex editorAt (R"((\d+)x(\d+)\+0\+0\s+\+)" + x + R"(\+)" + y + R"(\s*\n)");
        for (auto it = std::sregex_iterator (now.begin(), now.end(), editorAt); it != std::sregex_iterator(); ++it)
            draggedWidth = std::stoi ((*it)[1]), draggedHeight = std::stoi ((*it)[2]);
        return draggedWidth > 1300 && std::make_pair (draggedWidth, draggedHeight) == before && keepsTheShape();
    })) << "the corner drag did not resize the editor to the panel's shape: " << draggedWidth << "x" << draggedHeight;

    // Quit through the host's menu (File, last item), as a user closes it, once the menu is
    // shown: a top-level window of the host's more than before.
    auto hostWindows = [&]
    {
        const auto listed = run ({ "xdotool", "search", "--onlyvisible", "--maxdepth", "1", "--class", "^jalv" }, 5s).value_or ("");
        return std::count (listed.begin(), listed.end(), '\n');
    };
    const auto withoutMenu = hostWindows();
    run ({ "xdotool", "mousemove", "--window", window, "19", "11", "click", "1" });
    EXPECT_TRUE (eventually ([&] { return hostWindows() > withoutMenu; })) << "the host's File menu did not open";
    run ({ "xdotool", "key", "Up", "Return" });
    auto status = jalv->waitFor (15s);
    if (! status)
    {
        ADD_FAILURE() << "jalv did not quit from its menu; interrupting it";
        status = jalv->stop (SIGINT, 15s);
    }
    const auto log = readFile (work + "/jalv.log");
    EXPECT_TRUE (exitedCleanly (status)) << log;
    for (const char* bad : { "Segmentation", "Aborted", "Leaked", "JUCE Assertion" })
        EXPECT_EQ (log.find (bad), std::string::npos) << bad << "\n" << log;

    EXPECT_TRUE (jack->stop (SIGTERM, 10s).has_value()) << readFile (work + "/jackd.log");
}

// The host makes its window as small as the editor allows, tries smaller still, and makes it large
// again: the plug-in's window tells the embedding its limits, so the host's window follows both
// ways and the panel is scaled to fill the plug-in's window.
TEST_F (EditorWindow, TheHostShrinksTheWindowToTheSmallestSizeAndBack)
{
    const auto window = openInJalv();
    ASSERT_FALSE (window.empty());

    struct Size { int width = 0, height = 0; std::string id; };
    // The most deeply nested window of a tree listing (the deepest is indented furthest).
    auto innermostOf = [] (const std::string& tree)
    {
        std::istringstream lines (tree);
        std::string line;
        std::smatch m;
        const std::regex window (R"(^( *)(0x[0-9a-f]+) .*\s(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+-?\d+\+-?\d+)");
        Size deepest;
        size_t depth = 0;
        while (std::getline (lines, line))
            if (std::regex_search (line, m, window) && (size_t) m[1].length() > depth)
                depth = (size_t) m[1].length(), deepest = { std::stoi (m[3]), std::stoi (m[4]), m[2] };
        return deepest;
    };
    // The host's window, and the innermost window in it: the plug-in's own.
    Size host, plugin;
    auto measure = [&]
    {
        const auto tree = run ({ "xwininfo", "-tree", "-id", window }).value_or ("");
        const auto outer = run ({ "xwininfo", "-id", window }).value_or ("");
        std::smatch m;
        const std::regex wh (R"(Width: (\d+)[\s\S]*Height: (\d+))");
        host = std::regex_search (outer, m, wh) ? Size { std::stoi (m[1]), std::stoi (m[2]) } : Size {};
        plugin = innermostOf (tree);
    };
    auto reaches = [&] (int hostWidth, int hostHeight, int pluginWidth, int pluginHeight)
    {
        return eventually ([&]
        {
            measure();
            return host.width == hostWidth && host.height == hostHeight && plugin.width == pluginWidth && plugin.height == pluginHeight;
        });
    };

    ASSERT_TRUE (eventually ([&] { measure(); return plugin.width == 1100 && plugin.height == 720; }))
        << "host " << host.width << "x" << host.height << ", plug-in " << plugin.width << "x" << plugin.height;
    const int menuBar = host.height - 720;   // jalv's menu above the plug-in

    auto photograph = [&] (const std::string& file)
    {
        if (! run ({ "import", "-window", window, file }))
            return Histogram {};
        return histogramOf (run ({ "convert", file, "-format", "%c", "histogram:info:-" }).value_or (""));
    };
    Histogram designSize;
    ASSERT_TRUE (photographPainted ([&] { return photograph ("design_size.png"); }, 1100L * 720, designSize))
        << "ground " << designSize.ground << ", panel " << designSize.panel << ", amber " << designSize.sodium;

    // The host's window takes the editor's smallest size as its own, three quarters of the design.
    const auto smallestHost = "minimum size: 825 by " + std::to_string (540 + menuBar);
    std::string hints;
    EXPECT_TRUE (eventually ([&]
    {
        hints = run ({ "xprop", "-id", window, "WM_NORMAL_HINTS" }).value_or ("");
        return hints.find (smallestHost) != std::string::npos;
    })) << hints << "plug-in's window: " << run ({ "xprop", "-id", plugin.id, "WM_NORMAL_HINTS" }).value_or ("?")
       << readFile (work + "/jalv.log");

    run ({ "xdotool", "windowsize", window, "825", std::to_string (540 + menuBar) });
    EXPECT_TRUE (reaches (825, 540 + menuBar, 825, 540))
        << "host " << host.width << "x" << host.height << ", plug-in " << plugin.width << "x" << plugin.height;

    // The whole panel at scale 0.75: every colour at about 0.5625 of its area, none cut off.
    Histogram smallest;
    EXPECT_TRUE (eventually ([&]
    {
        smallest = photograph ("smallest_size.png");
        auto near = [] (long small, long large) { return std::abs ((double) small / (double) large - 0.5625) < 0.08; };
        return near (smallest.ground, designSize.ground) && near (smallest.panel, designSize.panel) && near (smallest.sodium, designSize.sodium);
    })) << "ground " << smallest.ground << " vs " << designSize.ground << ", panel " << smallest.panel << " vs " << designSize.panel
        << ", amber " << smallest.sodium << " vs " << designSize.sodium;

    // Smaller than that: the plug-in's window stays at its smallest size.
    run ({ "xdotool", "windowsize", window, "700", std::to_string (400 + menuBar) });
    std::this_thread::sleep_for (1s);
    measure();
    EXPECT_GE (plugin.width, 825);
    EXPECT_GE (plugin.height, 540);

    // And back to the design size.
    run ({ "xdotool", "windowsize", window, "1100", std::to_string (720 + menuBar) });
    EXPECT_TRUE (reaches (1100, 720 + menuBar, 1100, 720))
        << "host " << host.width << "x" << host.height << ", plug-in " << plugin.width << "x" << plugin.height;
    Histogram back;
    EXPECT_TRUE (eventually ([&]
    {
        back = photograph ("design_size_again.png");
        return std::abs (back.ground - designSize.ground) < designSize.ground / 50 && std::abs (back.sodium - designSize.sodium) < designSize.sodium / 50;
    })) << "ground " << back.ground << " vs " << designSize.ground << ", amber " << back.sodium << " vs " << designSize.sodium;

    jalv->stop (SIGINT, 15s);
    jack->stop (SIGTERM, 10s);
}
} // namespace
