// The cutoff range of every filter type passes a held middle C: at both ends of the range, with
// the resonance a randomise may draw, for a bright and a nearly pure table.

#include "core/SoundAudition.h"
#include "core/SoundOpsLimits.h"
#include "core/VindraProcessor.h"
#include "engine/choices/FilterType.h"
#include "engine/choices/Wavetable.h"

#include <gtest/gtest.h>

#include <set>

// For both filters and each type from 1 up, the engine renders a held middle C at both ends of
// cutoffRange, at resonance 0 and 0.6, with two tables, and each render must peak above the
// threshold.
TEST (SoundOpsLimits, EveryFilterTypesCutoffRangePassesMiddleC)
{
    constexpr float audible = 0.01f; // -40 dBFS

    VindraProcessor p; // program 0: one chamber through filter 1
    vn::Params base;
    p.paramCache.read (base);
    vn::soundops::HeldMiddleC note;
    for (int filter = 0; filter < 2; ++filter)
        for (int type = 1; type < vn::numFilterTypes; ++type) // every type but off
        {
            const auto range = vn::soundops::cutoffRange (filter, type);
            for (float frek : { range.lo, range.hi })
                for (float res : { 0.0f, 0.6f })
                    for (auto table : { vn::Wavetable::vindra, vn::Wavetable::sineWarp })
                    {
                        auto params = base;
                        // Both filters are switched off first, so only the filter under test
                        // shapes the sound. An envelope amount of 0 keeps the cutoff at the tested
                        // end.
                        params.filter[0].typ = params.filter[1].typ = (int32_t) vn::FilterType::off;
                        auto& f = params.filter[filter];
                        f.typ = type;
                        f.frek = frek;
                        f.res = res;
                        f.env = 0.0f;
                        params.chamber[0].tab = (int32_t) table;
                        const float peak = note.peak (params, audible);
                        EXPECT_GT (peak, audible) << "filter " << filter + 1 << " " << vn::filterTypeChoices[type].text << " at " << frek << ", resonance "
                                                  << res << ", table " << vn::wavetableChoices[(int) table].text;
                    }
        }
}

TEST (SoundOpsLimits, ChambersStayWithinAnOctaveOfTheNote)
{
    using vn::soundops::withinAnOctave;
    // As the cases show, a second argument of 0 keeps every offset, 1 keeps only 0 and -12, and -1
    // drops only -12; order is kept in every case.
    const std::vector<float> semis { 0, 7, 12, -12, 5 };
    EXPECT_EQ (withinAnOctave (semis, 0.0f), semis);
    EXPECT_EQ (withinAnOctave (semis, 1.0f), (std::vector<float> { 0, -12 }));
    EXPECT_EQ (withinAnOctave (semis, -1.0f), (std::vector<float> { 0, 7, 12, 5 }));
}

TEST (SoundOpsLimits, RandomRoutesNeverMuteCloseOrDetune)
{
    using namespace vn;
    VindraProcessor p;
    // Routes to the chamber levels, volume or any pitch must never be drawn, and routes to the
    // cutoffs or noise only with a non-negative depth.
    const std::set<int> never { modDst::aLevel, modDst::bLevel, modDst::volume, modDst::aPitch, modDst::bPitch, modDst::pitch };
    const std::set<int> upwardsOnly { modDst::f1Cutoff, modDst::f2Cutoff, modDst::noise };
    // Counts the routes that reach upward-only destinations, so the sign check cannot pass by
    // never being exercised.
    int upwards = 0;
    for (uint32_t seed = 1; seed <= 300; ++seed)
    {
        soundops::Draft sound (p.apvts);
        qs::Rng rng;
        // Hashes the seed with lowbias32 and sets the low bit, so the generator state is never
        // zero.
        rng.state = lowbias32 (seed) | 1u;
        soundops::randomiseSection (sound, "sladdar", rng);
        for (int s = 0; s < numSlots; ++s)
        {
            // The target is stored as a float, so it is cast back to the destination index.
            const int dest = (int) sound.get (mid (s, "mal"));
            const float amount = sound.get (mid (s, "mangd"));
            EXPECT_EQ (never.count (dest), 0u) << "seed " << seed << ", slot " << s + 1;
            if (upwardsOnly.count (dest) > 0)
            {
                EXPECT_GE (amount, 0.0f) << "seed " << seed << ", slot " << s + 1 << " to " << dest;
                ++upwards;
            }
        }
    }
    EXPECT_GT (upwards, 100); // the table reaches them
}
