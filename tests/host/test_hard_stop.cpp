// A hard stop (controller 120 or 123) through a real LV2 host: with the effects off, nothing of
// the stopped voices is heard once the limiter's look-ahead has passed.

#include "LilvHost.h"
#include "test_sound_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr uint32_t block = 512;

struct Case
{
    const char* what;
    int program;
    int controller;
    std::vector<int> notes;
    float masterDb; // "master" in dB; NAN leaves the program's own
};

/** Level in dBFS of everything from 2 ms after the stop on, and of the 0.1 s before it. */
struct Levels
{
    double before = -300.0, after = -300.0;
};

double dbfs (double x) { return 20.0 * std::log10 (std::max (x, 1e-15)); }

Levels stopWhileHeld (const Case& c)
{
    host::Instance inst (rate, (int) block);
    EXPECT_TRUE (inst.valid());
    if (! inst.valid())
        return {};
    EXPECT_TRUE (host::restorePreset (inst, host::programUri (c.program)));
    for (const char* mix : { "ch_mix", "dl_mix", "rv_mix" })
        inst.setParameter (mix, 0.0f);
    if (! std::isnan (c.masterDb))
        inst.setParameter ("master", c.masterDb);
    inst.run (block);

    for (int note : c.notes)
        inst.noteOn (0, note);
    std::vector<float> l, r;
    inst.render ((uint32_t) rate, block, l, r); // a second of the held note

    constexpr uint32_t at = 100; // the stop, inside a block
    inst.midi (at, { 0xB0, (uint8_t) c.controller, 0 });
    const size_t stop = l.size() + at;
    inst.render ((uint32_t) (rate / 2), block, l, r);

    Levels levels;
    const auto span = [&] (size_t from, size_t to)
    {
        return std::max (analysis::peak ({ l.begin() + (long) from, l.begin() + (long) to }),
                         analysis::peak ({ r.begin() + (long) from, r.begin() + (long) to }));
    };
    levels.before = dbfs (span (stop - (size_t) (rate / 10), stop));
    levels.after = dbfs (span (stop + (size_t) (0.002 * rate), l.size()));
    return levels;
}
} // namespace

TEST (HardStop, EffectsOffTheVoicesAreGoneWithinTwoMilliseconds)
{
    const Case cases[] = {
        { "bass E1", 1, 120, { 28 }, NAN },
        { "bass E1", 1, 123, { 28 }, NAN },
        { "sub E1", 46, 120, { 28 }, NAN },
        { "sub E1", 46, 123, { 28 }, NAN },
        { "init E1", 0, 120, { 28 }, NAN },
        { "init E1", 0, 123, { 28 }, NAN },
        // The limiter at work: its DC trim holds part of what it took off the voices.
        { "loud chord", 1, 120, { 28, 40, 47, 52, 55, 59, 64, 71 }, 6.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.what) + ", program " + std::to_string (c.program) + ", controller "
                      + std::to_string (c.controller));
        const auto levels = stopWhileHeld (c);
        EXPECT_GT (levels.before, -30.0) << "the note sounded";
        EXPECT_LT (levels.after, -90.0);
    }
}
