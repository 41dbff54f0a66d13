// Speed as a user meets it: runs an LV2 instrument through lilv, as a host does, at 48 kHz in
// 512-sample blocks, and measures the CPU time of its run() calls (the thread's CPU clock, so
// time spent descheduled does not count):
//
//   vindra_host_speed [what to play] [--seconds S] [--rounds N] [MEASURE]
//
// What to play (VINDRA's factory program 0 when nothing is given):
//   --plugin URI       another instrument from the system's LV2 folders, at its default patch
//   --program N        VINDRA's factory program N, restored as a host's preset menu does
//   --patch NAME       a benchmark patch on top of program 0: worst-case or heaviest
//   --bundle DIR       the VINDRA bundle to load (default: this build's), e.g. an older build
//
// The engine's vector build is chosen as for any host, by VINDRA_ISA in the environment
// (portable, avx2, avx512; unset: the widest the processor runs), and the first line names the
// build chosen. The tool cannot ask the plug-in, so it applies the engine's own rule
// (engine/IsaChoice.h): for a bundle of another commit that holds only where that engine reads
// VINDRA_ISA by the same rule (an engine that does not read it runs the widest).
//
// Measures (each prints one line per round, "KEY VALUE ...", then "# KEY median ..."):
//   speed              (default) real-time factor, seconds of audio per CPU second, of the
//                      16-note chord held, after 40 blocks past the attack; S CPU seconds a round
//   silent             µs of CPU per block with no voice sounding: the chord is played and
//                      released, the output has stayed below -120 dBFS for 2 s and then at
//                      exact zero for 2 s (or two minutes have passed)
//   spikes             max / median CPU per block, a 16-note chord struck every 0.5 s (its notes
//                      one sample apart) and released 0.4 s later, 10 s of audio a round after
//                      the first second; each round also gives its median, p99 and max in µs and
//                      the max's place in the cycle (0: the strike). After the rounds, over all
//                      their blocks: p99.9 / median ("p999_ratio"), the median µs of each place
//                      in the cycle, the dearest place's median / the median ("place_ratio"),
//                      and the places of the dearest 1 % of blocks
//   startup            wall ms of the first instance's instantiate + activate + first run in
//                      this process (the lilv world is loaded before); run it in fresh processes
//   idle SECONDS       % of one core the whole process uses holding one activated instance
//                      that is never run, after a second of settling
//   running SECONDS    the same while the instance runs silent blocks paced in real time, as a
//                      host's audio thread runs an instance with no note playing
//   sweep FIRST-LAST   the speed measure for each VINDRA factory program in turn, one round of
//                      S CPU seconds each, in fresh instances: "program N rtf X peak D"
//
// A plug-in on Qt, such as synthv1, needs a display or QT_QPA_PLATFORM=offscreen.

#include "PluginHost.h"
#include "bench/BenchPatches.h"
#include "tests/common/ThreadCpuClock.h"
#include "engine/IsaChoice.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr double blockSeconds = block / rate;
constexpr int warmUpBlocks = 40; // past the attack, as the in-process benchmark

struct Options
{
    std::string pluginUri = VINDRA_LV2_URI;
    std::string bundle = VINDRA_BUNDLE_DIR;
    std::string patch, measure = "speed";
    int program = -1, first = 0, last = 296;
    double seconds = 2.0, holdSeconds = 20.0;
    int rounds = 5;
};

using cpuclock::threadSeconds;

double processCpuSeconds()
{
    rusage usage {};
    ::getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_utime.tv_sec + (double) usage.ru_utime.tv_usec * 1e-6
         + (double) usage.ru_stime.tv_sec + (double) usage.ru_stime.tv_usec * 1e-6;
}

double wallSeconds()
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0.0 : n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

double decibels (float peak) { return 20.0 * std::log10 (std::max (peak, 1.0e-12f)); }

void summarise (const char* key, const std::vector<double>& values)
{
    const auto [lo, hi] = std::minmax_element (values.begin(), values.end());
    std::printf ("# %s median %.4g [%.4g - %.4g] over %zu rounds\n", key, median (values), *lo, *hi, values.size());
}

/** The plug-in, set up as asked: preset or patch applied, nothing playing. */
class Case
{
public:
    Case (const speed::PluginWorld& world, const LilvPlugin* plugin, const Options& o, int program)
        : isVindra (o.pluginUri == VINDRA_LV2_URI), plug (world, plugin, rate, block)
    {
        if (! plug.valid() || ! isVindra)
            return;
        const std::string prefix = std::string (VINDRA_LV2_URI) + ":";
        if (program >= 0 && ! host::restorePreset (world.world, plug.raw(), prefix + "preset" + std::to_string (program + 1)))
            failed = true;
        if (! o.patch.empty())
        {
            const auto patch = o.patch == "heaviest" ? bench::heaviestPatch() : bench::worstCase();
            for (const auto& [id, value] : patch)
                plug.setProperty (prefix + id, value);
        }
        plug.run (block); // values apply before the first note
    }

    bool valid() const { return plug.valid() && ! failed; }

    /** Strikes the chord (notes one sample apart, as the benchmark), `offset` semitones up. */
    void strike (int offset = 0)
    {
        for (int i = 0; i < bench::chordNotes; ++i)
            plug.noteOn ((uint32_t) i, bench::chordNote (i) + offset, bench::chordVelocity);
    }

    void release (int offset = 0)
    {
        for (int i = 0; i < bench::chordNotes; ++i)
            plug.noteOff (0, bench::chordNote (i) + offset);
    }

    /** One block; returns the CPU seconds its run() took. */
    double timedBlock()
    {
        const double start = threadSeconds();
        plug.run (block);
        const double cpu = threadSeconds() - start;
        plug.doScheduledWork();
        return cpu;
    }

    float peak() const { return plug.peak (block); }

    /** Real-time factor of blocks run until `cpuSeconds` of CPU have gone; the output's peak. */
    std::pair<double, float> speed (double cpuSeconds)
    {
        double cpu = 0.0;
        long blocks = 0;
        float loudest = 0.0f;
        while (cpu < cpuSeconds)
        {
            cpu += timedBlock();
            loudest = std::max (loudest, peak());
            ++blocks;
        }
        return { (double) blocks * blockSeconds / cpu, loudest };
    }

    /** Plays the chord and runs past its attack. */
    void holdChord()
    {
        strike();
        for (int i = 0; i <= warmUpBlocks; ++i)
            timedBlock();
    }

    const bool isVindra;
    speed::PluginInstance plug;

private:
    bool failed = false;
};

int measureSpeed (Case& c, const Options& o)
{
    c.holdChord();
    std::vector<double> rtfs;
    for (int r = 0; r < o.rounds; ++r)
    {
        const auto [rtf, peak] = c.speed (o.seconds);
        std::printf ("rtf %.4g peak %.1f\n", rtf, decibels (peak));
        std::fflush (stdout);
        rtfs.push_back (rtf);
    }
    summarise ("rtf", rtfs);
    return 0;
}

int measureSilent (Case& c, const Options& o)
{
    // What an instance costs on a track that has stopped playing: once its output has stayed
    // below -120 dBFS for 2 s, and then (within two minutes) at exact zero for 2 s, which an
    // engine that stops working once its tails have died only reaches after them.
    const int heldBlocksNeeded = (int) std::ceil (2.0 / blockSeconds);
    const int maxBlocks = (int) std::ceil (120.0 / blockSeconds);
    c.strike();
    for (int i = 0; i < (int) (1.0 / blockSeconds); ++i)
        c.timedBlock();
    c.release();
    const auto waitFor = [&] (float level, const char* what)
    {
        int blocks = 0, held = 0;
        for (; blocks < maxBlocks && held < heldBlocksNeeded; ++blocks)
        {
            c.timedBlock();
            held = c.peak() <= level ? held + 1 : 0;
        }
        if (held < heldBlocksNeeded)
            std::printf ("# the output did not stay %s for 2 s within %.0f s\n", what, maxBlocks * blockSeconds);
        else
            std::printf ("# %s %.2f s later\n", what, (blocks - held) * blockSeconds);
    };
    waitFor (1.0e-6f, "below -120 dBFS");
    waitFor (0.0f, "at exact zero");

    // Batches of a second of audio between two clock readings: a silent block can cost little
    // more than reading the clock.
    constexpr int batches = 10, batch = 94;
    std::vector<double> rounds;
    for (int r = 0; r < o.rounds; ++r)
    {
        std::vector<double> perBlock;
        for (int b = 0; b < batches; ++b)
        {
            const double start = threadSeconds();
            for (int i = 0; i < batch; ++i)
                c.plug.run (block);
            perBlock.push_back ((threadSeconds() - start) / batch);
            c.plug.doScheduledWork();
        }
        rounds.push_back (1e6 * median (perBlock));
        std::printf ("silent_us %.3g\n", rounds.back());
        std::fflush (stdout);
    }
    summarise ("silent_us", rounds);
    return 0;
}

/** The value below which `fraction` of the sorted `v` lies (nearest rank). */
double quantile (const std::vector<double>& sorted, double fraction)
{
    const size_t i = (size_t) std::ceil (fraction * (double) sorted.size());
    return sorted[std::min (sorted.size() - 1, i == 0 ? 0 : i - 1)];
}

int measureSpikes (Case& c, const Options& o)
{
    // The headline is each round's max / median; the median over rounds of it is what to quote,
    // since one interrupt in a round can make its max. p99.9 is over all rounds' blocks pooled.
    // Blocks are also placed in the chord's cycle (0: the strike, releaseAt: the release), to show
    // which block the dear ones are.
    const long chordEvery = std::lround (0.5 / blockSeconds), releaseAt = std::lround (0.4 / blockSeconds);
    const long skip = std::lround (1.0 / blockSeconds), perRound = std::lround (10.0 / blockSeconds);
    std::vector<double> ratios, maxima, medians;
    std::vector<std::pair<double, long>> all; // (CPU, place in the cycle), every measured block
    all.reserve ((size_t) (perRound * o.rounds));
    int offset = 0;
    long b = 0;
    for (int r = 0; r < o.rounds; ++r)
    {
        std::vector<double> cpu;
        long topAt = 0;
        double topSoFar = -1.0;
        for (const long end = b + perRound + (r == 0 ? skip : 0); b < end; ++b)
        {
            // Alternate chords a semitone apart, so each strike starts voices on new notes.
            if (b % chordEvery == 0)
                c.strike (offset = 1 - offset);
            else if (b % chordEvery == releaseAt)
                c.release (offset);
            const double t = c.timedBlock();
            if (b < skip)
                continue;
            if (t > topSoFar)
                topSoFar = t, topAt = b % chordEvery;
            cpu.push_back (t);
            all.emplace_back (t, b % chordEvery);
        }
        std::sort (cpu.begin(), cpu.end());
        const double mid = median (cpu), top = cpu.back();
        ratios.push_back (top / mid);
        maxima.push_back (1e6 * top);
        medians.push_back (1e6 * mid);
        std::printf ("spike %.3g median_us %.4g p99_us %.4g max_us %.4g max_at %ld\n", top / mid, 1e6 * mid,
                     1e6 * quantile (cpu, 0.99), 1e6 * top, topAt);
        std::fflush (stdout);
    }
    summarise ("spike", ratios);
    summarise ("median_us", medians);
    summarise ("max_us", maxima);

    std::vector<double> pooled;
    for (const auto& [t, at] : all)
        pooled.push_back (t);
    std::sort (pooled.begin(), pooled.end());
    const double mid = median (pooled);
    std::printf ("# pooled %zu blocks: median_us %.4g p99_us %.4g p99.9_us %.4g max_us %.4g; p99/median %.3g "
                 "p99.9/median %.3g max/median %.3g\n",
                 pooled.size(), 1e6 * mid, 1e6 * quantile (pooled, 0.99), 1e6 * quantile (pooled, 0.999), 1e6 * pooled.back(),
                 quantile (pooled, 0.99) / mid, quantile (pooled, 0.999) / mid, pooled.back() / mid);
    std::printf ("p999_ratio %.4g\n", quantile (pooled, 0.999) / mid);

    // Median CPU of each place in the cycle, and where the dearest 1 % of blocks fall.
    std::vector<std::vector<double>> byPlace ((size_t) chordEvery);
    for (const auto& [t, at] : all)
        byPlace[(size_t) at].push_back (t);
    std::printf ("# cycle place: median_us (over rounds) of block 0 (strike) .. %ld (release at %ld)\n#", chordEvery - 1, releaseAt);
    for (const auto& place : byPlace)
        std::printf (" %.0f", 1e6 * median (place));
    // The dearest place's typical cost: the spike a note pattern really causes, which one
    // interrupt cannot make.
    long dearest = 0;
    for (long p = 1; p < chordEvery; ++p)
        if (median (byPlace[(size_t) p]) > median (byPlace[(size_t) dearest]))
            dearest = p;
    std::printf ("\nplace_ratio %.4g at %ld\n", median (byPlace[(size_t) dearest]) / mid, dearest);
    std::sort (all.begin(), all.end(), [] (const auto& x, const auto& y) { return x.first > y.first; });
    std::vector<int> topPlaces ((size_t) chordEvery, 0);
    const size_t topCount = std::max<size_t> (1, all.size() / 100);
    for (size_t i = 0; i < topCount; ++i)
        ++topPlaces[(size_t) all[i].second];
    std::printf ("# the dearest %zu blocks by place in the cycle:", topCount);
    for (long p = 0; p < chordEvery; ++p)
        if (topPlaces[(size_t) p] > 0)
            std::printf (" %ld:%d", p, topPlaces[(size_t) p]);
    std::printf ("\n");
    return 0;
}

int measureSweep (const speed::PluginWorld& world, const LilvPlugin* plugin, const Options& o)
{
    for (int p = o.first; p <= o.last; ++p)
    {
        Case c (world, plugin, o, p);
        if (! c.valid())
        {
            std::fprintf (stderr, "program %d could not be loaded\n", p);
            return 2;
        }
        c.holdChord();
        const auto [rtf, peak] = c.speed (o.seconds);
        std::printf ("program %d rtf %.4g peak %.1f\n", p, rtf, decibels (peak));
        std::fflush (stdout);
    }
    return 0;
}

/** Process CPU over `seconds` of holding (or running) the instance, in % of one core. */
int measureIdle (Case& c, const Options& o, bool running)
{
    std::this_thread::sleep_for (std::chrono::seconds (1)); // start-up work settles
    const double cpuBefore = processCpuSeconds(), start = wallSeconds();
    if (running)
    {
        for (long b = 1; wallSeconds() - start < o.holdSeconds; ++b)
        {
            c.plug.run (block);
            c.plug.doScheduledWork();
            std::this_thread::sleep_for (std::chrono::duration<double> (start + b * blockSeconds - wallSeconds()));
        }
    }
    else
        std::this_thread::sleep_for (std::chrono::duration<double> (o.holdSeconds));
    const double wall = wallSeconds() - start;
    std::printf ("%s %.3f\n", running ? "running_pct" : "idle_pct", 100.0 * (processCpuSeconds() - cpuBefore) / wall);
    return 0;
}

bool parse (int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string key = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        const bool takesValue = key.rfind ("--", 0) == 0 || key == "idle" || key == "running" || key == "sweep";
        if (takesValue && value == nullptr)
            return false;
        if (key == "--plugin")
            o.pluginUri = value;
        else if (key == "--bundle")
            o.bundle = value;
        else if (key == "--program")
            o.program = std::stoi (value);
        else if (key == "--patch")
            o.patch = value;
        else if (key == "--seconds")
            o.seconds = std::stod (value);
        else if (key == "--rounds")
            o.rounds = std::stoi (value);
        else if (key == "idle" || key == "running")
        {
            o.measure = key;
            o.holdSeconds = std::stod (value);
        }
        else if (key == "sweep" && std::sscanf (value, "%d-%d", &o.first, &o.last) == 2)
            o.measure = key;
        else if (key == "speed" || key == "silent" || key == "spikes" || key == "startup")
        {
            o.measure = key;
            continue;
        }
        else
            return false;
        ++i;
    }
    const bool vindra = o.pluginUri == VINDRA_LV2_URI;
    return o.rounds > 0 && o.seconds > 0.0 && (o.patch.empty() || o.patch == "worst-case" || o.patch == "heaviest")
        && (vindra || (o.program < 0 && o.patch.empty() && o.measure != "sweep"))
        && o.first >= 0 && o.last >= o.first;
}
/** The vector build VINDRA's engine runs in this environment and why, e.g. "avx2 (VINDRA_ISA=avx2)". */
std::string vectorBuild()
{
    const char* asked = std::getenv ("VINDRA_ISA");
    const auto choice = vn::kernels::chooseIsa (asked, vn::kernels::processorRuns);
    const std::string build = vn::kernels::name (choice.isa), value = "VINDRA_ISA=" + std::string (asked != nullptr ? asked : "");
    switch (choice.asked)
    {
        case vn::kernels::Asked::nothing: return build + " (no VINDRA_ISA: the widest this processor runs)";
        case vn::kernels::Asked::followed: return build + " (" + value + ")";
        case vn::kernels::Asked::unknown: return build + " (" + value + " names no build: the widest this processor runs)";
        case vn::kernels::Asked::notRunHere: return build + " (" + value + " is not run here: the widest this processor runs)";
    }
    return "?";
}

bool sameFolder (const std::string& a, const std::string& b)
{
    char* x = ::realpath (a.c_str(), nullptr);
    char* y = ::realpath (b.c_str(), nullptr);
    const bool same = x != nullptr && y != nullptr && std::string (x) == y;
    std::free (x);
    std::free (y);
    return same;
}
} // namespace

int main (int argc, char** argv)
{
    Options o;
    try
    {
        if (! parse (argc, argv, o))
            throw std::invalid_argument ("options");
    }
    catch (const std::exception&)
    {
        std::fprintf (stderr,
                      "usage: [VINDRA_ISA=portable|avx2|avx512] %s\n"
                      "          [--plugin URI | --program N | --patch worst-case|heaviest] [--bundle DIR] [--seconds S] [--rounds N]\n"
                      "          [speed | silent | spikes | startup | idle SECONDS | running SECONDS | sweep FIRST-LAST]\n",
                      argv[0]);
        return 1;
    }
    const speed::PluginWorld world (o.bundle);
    const LilvPlugin* plugin = world.find (o.pluginUri);
    if (plugin == nullptr)
    {
        std::fprintf (stderr, "%s is not in the LV2 folders\n", o.pluginUri.c_str());
        return 2;
    }
    const auto bundle = speed::PluginWorld::bundleOf (plugin);
    if (o.pluginUri != VINDRA_LV2_URI)
        std::printf ("# %s from %s\n", o.pluginUri.c_str(), bundle.c_str());
    else
    {
        // Another build's engine runs its widest build when nothing is asked, whatever its rule.
        const char* asked = std::getenv ("VINDRA_ISA");
        const bool ruleOfThisBuild = sameFolder (bundle, VINDRA_BUNDLE_DIR) || asked == nullptr || *asked == '\0';
        std::printf ("# %s from %s, vector build %s%s\n", o.pluginUri.c_str(), bundle.c_str(), vectorBuild().c_str(),
                     ruleOfThisBuild ? "" : " if that engine reads VINDRA_ISA as this one does");
    }
    if (o.measure == "sweep")
        return measureSweep (world, plugin, o);

    if (o.measure == "startup")
    {
        // The default patch: restoring a program is not start-up.
        const double start = wallSeconds();
        speed::PluginInstance plug (world, plugin, rate, block);
        if (! plug.valid())
            return 2;
        plug.run (block);
        std::printf ("startup_ms %.1f\n", 1e3 * (wallSeconds() - start));
        return 0;
    }

    const bool vindraDefault = o.pluginUri == VINDRA_LV2_URI && o.program < 0 && o.patch.empty();
    Case c (world, plugin, o, vindraDefault ? 0 : o.program);
    if (! c.valid())
    {
        std::fprintf (stderr, "the plug-in or its program could not be loaded\n");
        return 2;
    }
    if (o.measure == "speed")
        return measureSpeed (c, o);
    if (o.measure == "silent")
        return measureSilent (c, o);
    if (o.measure == "spikes")
        return measureSpikes (c, o);
    return measureIdle (c, o, o.measure == "running");
}
