// Screenshots of the finished editor in a real LV2 host: the bundle opened with its own UI in
// jalv.gtk3 on a JACK server with the dummy backend, on a virtual X display (Xvfb) the test
// starts for itself. For each language (chosen through the settings file before the host starts) the
// three page tabs are clicked and the editor's window photographed. The six pictures are kept
// in "editor_screens" next to the test binary; each must show a painted editor, and no two may
// look alike outside the animated logo and level box. A click on the logo opens the about
// card (photographed too) and a click on the card closes it. Then the host's window is widened to
// 1600 x 720 and the pages are photographed again: the whole panel must be visible, centred on the
// ground colour.

#include "ProcessTools.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace
{
using namespace std::chrono_literals;

using proctools::Child;
using proctools::exitedCleanly;
using proctools::readFile;

// An 8-bit RGB picture read from a binary PPM.
struct Picture
{
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;

    std::array<unsigned char, 3> at (int x, int y) const
    {
        const auto* p = &rgb[((size_t) y * (size_t) width + (size_t) x) * 3];
        return { p[0], p[1], p[2] };
    }
};

std::optional<Picture> readPpm (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    Picture p;
    if (! (in >> magic >> p.width >> p.height >> maxValue) || magic != "P6" || maxValue != 255 || p.width <= 0 || p.height <= 0)
        return std::nullopt;
    in.get();   // the single blank after the header
    p.rgb.resize ((size_t) p.width * (size_t) p.height * 3);
    if (! in.read (reinterpret_cast<char*> (p.rgb.data()), (std::streamsize) p.rgb.size()))
        return std::nullopt;
    return p;
}

// Editor areas that animate on their own (the turning logo, the level bar and voice count).
bool animated (int x, int y)
{
    const bool inLogo = x >= 12 && x < 242 && y >= 8 && y < 62;
    const bool inLevel = x >= 1004 && x < 1088 && y >= 18 && y < 46;
    return inLogo || inLevel;
}

// Pixels that differ outside the animated areas of a panel drawn at `scale` from (left, top).
long differingPixels (const Picture& a, const Picture& b, double scale = 1.0, int left = 0, int top = 0)
{
    long n = 0;
    for (int y = 0; y < std::min (a.height, b.height); ++y)
        for (int x = 0; x < std::min (a.width, b.width); ++x)
            if (! animated ((int) ((x - left) / scale), (int) ((y - top) / scale)) && a.at (x, y) != b.at (x, y))
                ++n;
    return n;
}

// Distinct colours, and the share of the most common one.
std::pair<size_t, double> colourSpread (const Picture& p)
{
    std::map<unsigned, long> counts;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
        {
            const auto c = p.at (x, y);
            ++counts[(unsigned) c[0] << 16 | (unsigned) c[1] << 8 | c[2]];
        }
    long most = 0;
    for (const auto& [c, n] : counts)
        most = std::max (most, n);
    return { counts.size(), (double) most / ((double) p.width * p.height) };
}

std::string directoryOfThisTest()
{
    char path[4096] = {};
    const auto n = ::readlink ("/proc/self/exe", path, sizeof (path) - 1);
    const std::string exe (path, n > 0 ? (size_t) n : 0);
    return exe.empty() ? std::string (".") : exe.substr (0, exe.find_last_of ('/'));
}

class EditorScreens : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = std::make_unique<proctools::WorkFolder> ("vindra_screens_");
        ASSERT_TRUE (folder->valid());
        work = folder->path;
        home = folder->home;

        shots = directoryOfThisTest() + "/editor_screens";
        ::mkdir (shots.c_str(), 0755);

        env = proctools::hostEnvironment (home, "vindra_screens_");

        // A virtual display of its own: the clicks and pictures cannot meet another test's
        // window, whatever else runs at the same time.
        display = proctools::startXServer ("1920x1200x24", env, work + "/xvfb.log");
        ASSERT_FALSE (display.display.empty()) << "Xvfb did not start:\n" << readFile (work + "/xvfb.log");
        env["DISPLAY"] = display.display;
    }

    void TearDown() override
    {
        if (display.process)
            display.process->stop (SIGTERM, 5s);
        display.process.reset();
        folder.reset();
    }

    std::optional<std::string> run (std::vector<std::string> args, std::chrono::milliseconds timeout = 20s)
    {
        return proctools::runTool (std::move (args), env, work + "/tool.txt", timeout);
    }

    // The language the editor reads when it opens.
    void chooseLanguage (const char* code)
    {
        const auto folder = home + "/.config";
        ::mkdir (folder.c_str(), 0755);
        ::mkdir ((folder + "/Zelmora").c_str(), 0755);
        std::ofstream (folder + "/Zelmora/QUELLSAL.settings")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n  <VALUE name=\"sprak\" val=\"" << code << "\"/>\n</PROPERTIES>\n";
    }

    struct EditorWindow
    {
        std::string id;   // the X window the plug-in's editor paints into
        int x = 0, y = 0; // its top-left corner on the screen
    };

    // The innermost window of the display with the given size: the embedded editor.
    std::optional<EditorWindow> findEditor (int width = 1100, int height = 720)
    {
        const auto tree = run ({ "xwininfo", "-root", "-tree" });
        if (! tree)
            return std::nullopt;
        const std::regex line ("(0x[0-9a-fA-F]+)[^\\n]*?" + std::to_string (width) + "x" + std::to_string (height)
                               + R"(\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+))");
        std::optional<EditorWindow> found;
        for (auto it = std::sregex_iterator (tree->begin(), tree->end(), line); it != std::sregex_iterator(); ++it)
            found = EditorWindow { (*it)[1], std::stoi ((*it)[2]), std::stoi ((*it)[3]) };
        return found;
    }

    // Where a design point of the panel lies in an editor of the given size: the panel is scaled
    // by the smaller ratio and centred.
    struct Placement
    {
        double scale = 1.0;
        int x = 0, y = 0;
        int at (int design, int offset) const { return offset + (int) std::lround (scale * design); }
    };
    static Placement placement (int width, int height)
    {
        Placement p;
        p.scale = std::min (width / 1100.0, height / 720.0);
        p.x = (int) std::floor ((width - p.scale * 1100.0) * 0.5);
        p.y = (int) std::floor ((height - p.scale * 720.0) * 0.5);
        return p;
    }

    // For a panel drawn at placement p in the whole picture: pixels outside its place that are
    // neither the ground colour nor the resizer's grip, and pixels other than the ground along its
    // bottom edge (the page's last cards) and its right edge (the cards on the right).
    static std::tuple<long, long, long> placedPixels (const Picture& picture, const Placement& p)
    {
        const int left = p.x, top = p.y;
        const int right = p.at (1100, p.x), bottom = p.at (720, p.y);
        long outside = 0, nearBottom = 0, nearRight = 0;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x)
            {
                const bool ground = picture.at (x, y) == std::array<unsigned char, 3> { 0x0e, 0x10, 0x14 };
                const bool corner = x >= picture.width - 20 && y >= picture.height - 20;   // the resizer's grip
                if (x < left - 1 || x > right || y < top - 1 || y > bottom)
                    outside += ground || corner ? 0 : 1;
                else if (! ground && y >= p.at (690, p.y) && y < p.at (714, p.y))
                    ++nearBottom;
                else if (! ground && x >= p.at (1060, p.x) && x < p.at (1095, p.x))
                    ++nearRight;
            }
        return { outside, nearBottom, nearRight };
    }

    void click (const EditorWindow& editor, int x, int y) { click (editor, x, y, placement (1100, 720)); }

    void click (const EditorWindow& editor, int x, int y, Placement p)
    {
        run ({ "xdotool", "mousemove", std::to_string (editor.x + p.at (x, p.x)), std::to_string (editor.y + p.at (y, p.y)), "click", "1" });
        // Rest the pointer on the panel's bare top-right corner: no hover light, no tooltip.
        run ({ "xdotool", "mousemove", std::to_string (editor.x + p.at (1096, p.x)), std::to_string (editor.y + p.at (4, p.y)) });
    }

    // The host's window resized so that the editor gets width x height; the pages photographed.
    // Nothing of the panel may lie outside the picture: the bands beside or under it are bare
    // ground, and the cards along its bottom and right edges are there.
    void shootShape (const std::string& hostWindow, int menuBar, int width, int height, const char* language)
    {
        const auto shape = std::to_string (width) + "x" + std::to_string (height);
        SCOPED_TRACE (shape);
        run ({ "xdotool", "windowsize", hostWindow, std::to_string (width), std::to_string (height + menuBar) });
        std::optional<EditorWindow> editor;
        for (int i = 0; i < 50 && ! editor; ++i)
        {
            std::this_thread::sleep_for (200ms);
            editor = findEditor (width, height);
        }
        ASSERT_TRUE (editor) << "the editor did not take the host's size";
        const auto p = placement (width, height);
        ASSERT_TRUE (drawnAndStill (*editor, std::string (language) + "_" + shape, p, [&] (const Picture& picture)
                                    { return std::get<0> (placedPixels (picture, p)) == 0; }))
            << "the editor did not draw the panel in its place at the host's size";

        const char* const pages[] = { "motor", "rorelse", "effekter" };
        std::optional<Picture> previous;
        for (int tab = 0; tab < 3; ++tab)
        {
            click (*editor, 65 + 112 * tab, 179, p);
            const auto name = std::string (language) + "_" + shape + "_" + pages[tab];
            auto picture = shootSettled (*editor, name, previous ? &*previous : nullptr, p);
            ASSERT_TRUE (picture) << name;
            ASSERT_EQ (picture->width, width) << name;
            ASSERT_EQ (picture->height, height) << name;

            const auto [outside, nearBottom, nearRight] = placedPixels (*picture, p);
            EXPECT_EQ (outside, 0) << name << ": the panel spills outside its place";
            if (tab < 2)   // the effects page ends in its help text, high above the bottom
            {
                EXPECT_GT (nearBottom, (long) (200 * p.scale)) << name << ": the bottom of the pages is missing";
            }
            EXPECT_GT (nearRight, (long) (200 * p.scale)) << name << ": the right-hand cards are missing";
            previous = std::move (picture);
        }
    }

    // Opens the editor in the host in one language and photographs its three pages.
    void shootPages (const char* language, std::vector<Picture>& pictures, std::vector<std::string>& names)
    {
        SCOPED_TRACE (language);
        chooseLanguage (language);

        Child jalv ({ "jalv.gtk3", VINDRA_LV2_URI }, env, work + "/jalv_" + language + ".log");
        std::optional<EditorWindow> editor;
        for (int i = 0; i < 150 && ! editor && jalv.running(); ++i)
        {
            std::this_thread::sleep_for (200ms);
            if (run ({ "xdotool", "search", "--onlyvisible", "--name", "^VINDRA$" }, 5s))
                editor = findEditor();
        }
        ASSERT_TRUE (editor) << "no editor window appeared:\n" << readFile (work + "/jalv_" + language + ".log");
        ASSERT_TRUE (drawnAndStill (*editor, std::string (language) + "_opened", placement (1100, 720),
                                    [] (const Picture& picture) { return colourSpread (picture).first > 64; }))
            << "the editor did not draw its panel";

        const char* const pages[] = { "motor", "rorelse", "effekter" };
        for (int tab = 0; tab < 3; ++tab)
        {
            // Tabs at (12 + 112 i, 166, 106, 26) in the editor's design units, shown unscaled.
            click (*editor, 65 + 112 * tab, 179);
            const auto name = std::string (language) + "_" + pages[tab];
            auto picture = shootSettled (*editor, name, tab > 0 ? &pictures.back() : nullptr);
            ASSERT_TRUE (picture) << name;
            EXPECT_EQ (picture->width, 1100) << name;
            EXPECT_EQ (picture->height, 720) << name;
            pictures.push_back (std::move (*picture));
            names.push_back (name);
        }

        // The logo opens the about card over the whole panel; a click anywhere closes it again.
        const auto aboutName = std::string (language) + "_om";
        click (*editor, 127, 35);
        auto about = shootSettled (*editor, aboutName, &pictures.back());
        ASSERT_TRUE (about) << aboutName;
        click (*editor, 600, 400);
        auto closed = shootSettled (*editor, std::string (language) + "_closed", &*about);
        ASSERT_TRUE (closed);
        // Dimmed: almost every pixel differs from the page beneath; closed: the page is back.
        EXPECT_GT (differingPixels (*about, pictures.back()), 1100L * 720 / 2) << aboutName;
        EXPECT_LT (differingPixels (*closed, pictures.back()), 200) << aboutName;
        aboutPictures.push_back (std::move (*about));

        // A host window far wider than the panel's shape. (jalv cannot make its window smaller
        // than the size the editor asked for; the smaller shapes are rendered by the unit tests.)
        const auto host = run ({ "xdotool", "search", "--onlyvisible", "--name", "^VINDRA$" }, 5s);
        ASSERT_TRUE (host);
        const auto hostWindow = host->substr (0, host->find ('\n'));
        const auto geometry = run ({ "xdotool", "getwindowgeometry", hostWindow }).value_or ("");
        std::smatch size;
        ASSERT_TRUE (std::regex_search (geometry, size, std::regex (R"((\d+)x(\d+))"))) << geometry;
        const int menuBar = std::stoi (size[2]) - 720;
        shootShape (hostWindow, menuBar, 1600, 720, language);

        jalv.stop (SIGINT, 15s);
        jalv.stop (SIGKILL, 5s);
    }

    // Waits until the editor shows what `drawn` asks of a picture and holds still from one shot
    // to the next outside the animated corners, before anything is clicked: a click that comes
    // before the panel is laid out at its size lands elsewhere. A fixed wait guessed how long a
    // loaded machine takes.
    template <typename Drawn>
    bool drawnAndStill (const EditorWindow& editor, const std::string& name, Placement p, Drawn drawn)
    {
        std::optional<Picture> last;
        for (const auto end = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < end;)
        {
            auto now = shoot (editor, name);
            if (now && drawn (*now) && last && differingPixels (*now, *last, p.scale, p.x, p.y) == 0)
                return true;
            last = std::move (now);
            std::this_thread::sleep_for (250ms);
        }
        return false;
    }

    // Photographs the editor once a click's result is drawn: the picture differs from `before`
    // (when given) and holds still from one shot to the next outside the animated corners. A
    // loaded machine may take seconds to draw; a fixed wait photographed the page before.
    std::optional<Picture> shootSettled (const EditorWindow& editor, const std::string& name, const Picture* before,
                                         Placement p = placement (1100, 720))
    {
        const auto differing = [&p] (const Picture& a, const Picture& b) { return differingPixels (a, b, p.scale, p.x, p.y); };
        std::optional<Picture> last;
        for (int i = 0; i < 40; ++i)
        {
            std::this_thread::sleep_for (250ms);
            auto now = shoot (editor, name);
            if (! now)
                return std::nullopt;
            const bool changed = before == nullptr || differing (*now, *before) > 0;
            if (changed && last && differing (*now, *last) == 0)
                return now;
            last = std::move (now);
        }
        return last;
    }

    // Photographs the editor into the screenshot folder and reads the picture back.
    std::optional<Picture> shoot (const EditorWindow& editor, const std::string& name)
    {
        const auto png = shots + "/" + name + ".png";
        const auto ppm = work + "/" + name + ".ppm";
        if (! run ({ "import", "-window", editor.id, png }) || ! run ({ "convert", png, "-alpha", "off", "-depth", "8", "ppm:" + ppm }))
            return std::nullopt;
        return readPpm (ppm);
    }

    std::vector<Picture> aboutPictures;

    std::unique_ptr<proctools::WorkFolder> folder;
    std::string work, home, shots;
    std::map<std::string, std::string> env;
    proctools::XServer display;
};

TEST_F (EditorScreens, ThreePagesInBothLanguagesDifferAndAreNotBlank)
{
    if (const auto why = proctools::whyNoPluginHost(); ! why.empty())
        GTEST_SKIP() << why;
    const auto jack = proctools::startJackServer (env, work + "/jackd.log", work + "/tool.txt");
    ASSERT_TRUE (jack) << "JACK dummy server did not start:\n" << readFile (work + "/jackd.log");

    std::vector<Picture> pictures;
    std::vector<std::string> names;
    shootPages ("sv", pictures, names);
    shootPages ("en", pictures, names);
    ASSERT_EQ (pictures.size(), 6u);

    for (size_t i = 0; i < pictures.size(); ++i)
    {
        const auto [colours, mostCommonShare] = colourSpread (pictures[i]);
        // A painted editor has its dark ground, cards, amber and teal accents and anti-aliased text.
        EXPECT_GT (colours, 64u) << names[i] << " looks blank";
        EXPECT_LT (mostCommonShare, 0.9) << names[i] << " looks blank";
    }

    for (size_t i = 0; i < pictures.size(); ++i)
        for (size_t j = i + 1; j < pictures.size(); ++j)
            EXPECT_GT (differingPixels (pictures[i], pictures[j]), 1000) << names[i] << " and " << names[j] << " look alike";

    // The about card tells its story in the language in force.
    ASSERT_EQ (aboutPictures.size(), 2u);
    EXPECT_GT (differingPixels (aboutPictures[0], aboutPictures[1]), 5000) << "about card the same in both languages";

    std::cout << "screenshots in " << shots << std::endl;
    jack->stop (SIGTERM, 10s);
}
} // namespace
