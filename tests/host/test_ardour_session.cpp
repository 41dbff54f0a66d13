// VINDRA in a real DAW: Ardour 7 without its GUI (ardour7-lua on the dummy backend) plays a MIDI
// track through the plug-in, exports, switches to a factory preset, saves, reloads the session
// in a new process and exports again. Ardour's own teardown can abort after the exports are
// written, so the test judges by the exported files and the facts the session script printed.

#include "ProcessTools.h"
#include "test_sound_analysis.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cmath>
#include <cstring>
#include <cstdlib>

namespace
{
const std::string scriptDir = std::string (VINDRA_SOURCE_DIR) + "/tests/host/ardour";
// A bass program: a plain sound that differs clearly from the start-up program.
const std::string factoryPreset = "Sjuk Puls";

struct Take
{
    int channels = 0, rate = 0;
    std::vector<float> samples; // interleaved
};

/** Reads a RIFF/WAVE file of 32-bit float samples; an empty take when it is anything else. */
Take readFloatWav (const std::string& path)
{
    const auto bytes = proctools::readFile (path);
    Take take;
    if (bytes.size() < 12 || bytes.compare (0, 4, "RIFF") != 0 || bytes.compare (8, 4, "WAVE") != 0)
        return take;
    auto u32 = [&] (size_t at) { uint32_t v; std::memcpy (&v, bytes.data() + at, 4); return v; };
    auto u16 = [&] (size_t at) { uint16_t v; std::memcpy (&v, bytes.data() + at, 2); return v; };
    bool isFloat = false;
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const std::string id = bytes.substr (at, 4);
        const size_t size = u32 (at + 4), body = at + 8;
        if (id == "fmt ")
        {
            isFloat = u16 (body) == 3 && u16 (body + 14) == 32;
            take.channels = u16 (body + 2);
            take.rate = (int) u32 (body + 4);
        }
        else if (id == "data" && isFloat)
        {
            take.samples.resize (std::min (size, bytes.size() - body) / 4);
            std::memcpy (take.samples.data(), bytes.data() + body, take.samples.size() * 4);
        }
        at = body + size + (size & 1);
    }
    return take;
}

/** The exported file whose name holds the take's name. */
std::string exportedFile (const std::string& folder, const std::string& take)
{
    std::string found;
    if (DIR* dir = ::opendir (folder.c_str()))
    {
        while (const dirent* entry = ::readdir (dir))
            if (std::string name = entry->d_name; name.find (take) != std::string::npos && name.find (".wav") != std::string::npos)
                found = folder + "/" + name;
        ::closedir (dir);
    }
    return found;
}

/** "fact <key> <value>" lines the session script printed. */
std::map<std::string, std::string> facts (const std::string& output)
{
    std::map<std::string, std::string> out;
    std::istringstream lines (output);
    for (std::string line; std::getline (lines, line);)
        if (line.rfind ("fact ", 0) == 0)
        {
            const auto space = line.find (' ', 5);
            out[line.substr (5, space - 5)] = space == std::string::npos ? "" : line.substr (space + 1);
        }
    return out;
}

using analysis::allFinite;
using analysis::rms;

void copyFile (const std::string& from, const std::string& to)
{
    std::ofstream (to, std::ios::binary) << proctools::readFile (from);
}

class ArdourSession : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = std::make_unique<proctools::WorkFolder> ("vindra-ardour-");
        ASSERT_TRUE (folder->valid());
        root = folder->path;
        home = folder->home;
        exports = root + "/export";
        for (const auto& dir : { home + "/.config", home + "/.config/ardour7", home + "/.config/ardour7/scripts",
                                 home + "/.config/ardour7/export", exports })
            ::mkdir (dir.c_str(), 0755);
        // The phrase player and the export preset (float samples, no dither) live in the user's
        // Ardour folder, where Ardour looks for them.
        copyFile (scriptDir + "/test_notes.lua", home + "/.config/ardour7/scripts/test_notes.lua");
        copyFile (scriptDir + "/float-wav.preset", home + "/.config/ardour7/export/float-wav.preset");
    }

    void TearDown() override { folder.reset(); }

    /** Runs the session script in a fresh Ardour process; what it printed. */
    std::string runArdour (std::vector<std::string> args, const std::string& logName)
    {
        auto env = proctools::hostEnvironment (home, "vindra-ardour-");
        env["XDG_CONFIG_HOME"] = home + "/.config";
        env["XDG_CACHE_HOME"] = home + "/.cache";
        args.insert (args.begin(), { "ardour7-lua", scriptDir + "/session.lua" });
        const std::string log = root + "/" + logName;
        proctools::Child ardour (args, env, log);
        const auto status = ardour.waitFor (std::chrono::seconds (150));
        if (! status)
            ADD_FAILURE() << "ardour7-lua did not finish in 150 s";
        return proctools::readFile (log);
    }

    std::unique_ptr<proctools::WorkFolder> folder;
    std::string root, home, exports;
};
} // namespace

TEST_F (ArdourSession, PlaysSwitchesPresetAndReloadsBitIdentically)
{
    if (const auto why = proctools::whyNoPluginHost(); ! why.empty())
        GTEST_SKIP() << why;
    ASSERT_EQ (std::system ("command -v ardour7-lua > /dev/null"), 0) << "ardour7-lua not found: scripts/install-deps.sh installs Debian's ardour";
    const std::string session = root + "/session";
    // Ardour 7.3's session tool itself corrupts its heap in its export graph (the crash comes in the
    // export teardown, AudioGrapher's limiter, or a later allocation): a run with two exports dies in
    // about one of four, just as often with Ardour's own Reasonable Synth in place of VINDRA and
    // never without exports, and under load several runs in a row can die. A run that dies before
    // its last fact is run again from scratch; a run that finishes is judged as it is.
    const int attempts = 8;
    std::string created;
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        std::system (("rm -rf '" + session + "' '" + exports + "' && mkdir -p '" + exports + "'").c_str());
        created = runArdour ({ "create", session, exports, factoryPreset }, "create.log");
        if (facts (created).count ("saved") == 1)
            break;
        std::cerr << "ardour7-lua died creating the session (run " << attempt + 1 << ")\n";
    }
    const auto first = facts (created);
    ASSERT_EQ (first.count ("saved"), 1u) << created;
    EXPECT_EQ (first.at ("saved"), "true");
    EXPECT_EQ (first.at ("presets"), "297");
    EXPECT_EQ (first.at ("factory-presets"), "297") << "Ardour lists the bank as user presets";
    EXPECT_EQ (first.at ("loaded"), "true");

    std::string reloaded;
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        // A run that died may have left part of its take.
        std::system (("rm -f '" + exports + "'/*reloaded*").c_str());
        reloaded = runArdour ({ "reload", session, exports }, "reload.log");
        if (facts (reloaded).count ("exported-reloaded") == 1)
            break;
        std::cerr << "ardour7-lua died reloading the session (run " << attempt + 1 << ")\n";
    }
    const auto second = facts (reloaded);
    ASSERT_EQ (second.count ("exported-reloaded"), 1u) << reloaded;
    EXPECT_EQ (second.at ("last-preset"), factoryPreset);

    const auto start = readFloatWav (exportedFile (exports, "start"));
    const auto preset = readFloatWav (exportedFile (exports, "preset"));
    const auto again = readFloatWav (exportedFile (exports, "reloaded"));
    for (const auto* take : { &start, &preset, &again })
    {
        ASSERT_EQ (take->channels, 2);
        ASSERT_EQ (take->rate, 48000);
        ASSERT_EQ (take->samples.size(), 2u * 3u * 48000u);
        EXPECT_TRUE (allFinite (take->samples));
        EXPECT_GT (rms (take->samples), 0.01) << "the phrase is heard";
    }

    // The factory preset changes the sound: the difference is a good part of the level.
    std::vector<float> difference (start.samples.size());
    for (size_t i = 0; i < difference.size(); ++i)
        difference[i] = preset.samples[i] - start.samples[i];
    EXPECT_GT (rms (difference), 0.25 * std::min (rms (start.samples), rms (preset.samples)));

    // The saved session sounds exactly as it did before saving.
    EXPECT_TRUE (preset.samples == again.samples) << "the reloaded session's export differs";
}
