// What a randomise or spin does when its result is not heard: it draws again, steps back towards
// the starting sound, or, for a spin, lands on another program; the result stays within the card,
// one undo entry, and follows from the seed.

#include "core/SoundOps.h"
#include "test_state_support.h"

using namespace statetest;

namespace
{
/** Counts its calls; hears a sound when `rule` says so. */
struct CountingEars
{
    std::function<bool (const vn::soundops::Draft&)> rule;
    int calls = 0;

    vn::soundops::Hearing hearing()
    {
        return [this] (const vn::soundops::Draft& d) { ++calls; return rule (d); };
    }
};

/** numberedProgram k with the fastest attack a randomise can draw, so no draw of the amp card
    keeps it. */
vn::Preset snappyProgram()
{
    auto program = numberedProgram (1);
    program.values.push_back ({ "amp_a", 0.0005f });
    return program;
}
} // namespace

TEST (SoundOpsHeard, ARandomiseNotHeardStepsBackOnlyWhatSilencedIt)
{
    ScopedBank bank ({ snappyProgram() });
    for (uint32_t seed = 1; seed <= 5; ++seed)
    {
        VindraProcessor p;
        p.applyPreset (0);
        const float attack = plain (p, "amp_a");
        // Heard only with the program's own attack: every draw fails, the step back must find it.
        CountingEars ears { [attack] (const vn::soundops::Draft& d) { return d.get ("amp_a") <= attack; } };
        std::vector<std::map<juce::String, float>> results;
        for (int run = 0; run < 2; ++run)
        {
            vn::soundops::Draft sound (p.apvts);
            qs::Rng rng;
            rng.state = lowbias32 (seed) | 1u;
            ears.calls = 0;
            vn::soundops::randomiseHeard (sound, "amp", rng, ears.hearing());
            EXPECT_EQ (sound.get ("amp_a"), attack);
            // The other three stay drawn: the bisection restores the fewest in id order.
            for (auto* id : { "amp_d", "amp_r", "amp_s" })
                EXPECT_NE (sound.get (id), plain (p, id)) << id;
            // Four draws, the starting sound, then a bisection over the four moved parameters.
            EXPECT_LE (ears.calls, vn::soundops::drawsBeforeStepBack + 1 + 2);
            results.push_back (sound.writes());
        }
        EXPECT_EQ (results[0], results[1]);
    }
}

TEST (SoundOpsHeard, ASpinNotHeardLandsOnAHeardProgram)
{
    const auto programs = numberedBank (4);
    VindraProcessor p;
    const float heardPosition = 3.0f / 64.0f; // program 3's "a_pos", unmoved
    CountingEars ears { [heardPosition] (const vn::soundops::Draft& d)
                        { return d.startValue ("a_pos") == heardPosition && d.get ("a_pos") == heardPosition; } };
    int steppedBack = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed)
    {
        vn::soundops::Draft sound (p.apvts);
        qs::Rng rng;
        rng.state = lowbias32 (seed) | 1u;
        const size_t program = vn::soundops::spinHeard (sound, programs, 1.0f, rng, ears.hearing());
        EXPECT_EQ (program, 3u);
        EXPECT_FLOAT_EQ (sound.get ("a_pos"), heardPosition);
        // Stepped back from a spin of program 3, other moves stay; landed from another program, none.
        steppedBack += sound.writes().empty() ? 0 : 1;
    }
    EXPECT_GT (steppedBack, 0);
    EXPECT_LT (steppedBack, 40);
}

TEST (SoundOpsHeard, SilentProgramsAreNeverASpinsResult)
{
    SharedTables tables;
    // Programs 0..2 have no voice level: nothing a spin moves makes them heard.
    auto programs = numberedBank (4);
    for (int k = 0; k < 3; ++k)
        programs[(size_t) k].values.push_back ({ "niva", 0.0f });
    ScopedBank bank (programs);
    for (uint32_t seed = 1; seed <= 12; ++seed)
    {
        VindraProcessor p;
        p.applyPreset (1);
        const auto before = allValues (p);
        const auto who = identityOf (p);
        p.seedRandom (seed);
        p.spin (1.0f);
        EXPECT_EQ (p.getPresetName(), "P 3 (snurrad)");
        EXPECT_EQ (p.undoHistory.count(), 2);
        expectAllInRange (p);
        EXPECT_TRUE (p.undo());
        EXPECT_EQ (allValues (p), before);
        EXPECT_TRUE (identityOf (p) == who);

        // A dice on a sound that cannot be heard still throws its card: the last draw stays.
        p.randomise ("reverb");
        EXPECT_NE (allValues (p), before);
        EXPECT_EQ (p.getPresetName(), "P 1 (slump)");
    }
}

TEST (SoundOpsHeard, TheSameSeedGivesTheSameSound)
{
    // Seeds whose first spin lands on a quiet effect program and is drawn again, and plain ones;
    // one processor has listened before.
    SharedTables tables;
    for (uint32_t seed : { 1u, 222u, 972u, 1181u })
    {
        VindraProcessor first, second;
        first.seedRandom (seed + 1); // an earlier operation leaves nothing behind in the listening
        first.spin (1.0f);
        for (auto* p : { &first, &second })
        {
            p->seedRandom (seed);
            p->spin (0.35f);
            p->randomise ("allt");
        }
        EXPECT_EQ (allValues (first), allValues (second)) << "seed " << seed;
        EXPECT_EQ (first.getPresetName(), second.getPresetName()) << "seed " << seed;
    }
}
