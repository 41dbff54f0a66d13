/*
 * Checks the shared wavetable bank in three ways: its memory layout and names, the content of
 * every mip level as measured by a direct double-precision DFT, and the single frames that the
 * recipe generator produces. The content tests share one bank built once for their suite and
 * released after it. Because of that release, the sharing tests can see the bank freed when its
 * last holder goes and rebuilt byte-identical on the next get. The recipe tests run genFrame on
 * its own through Frame from a fixed generator seed. They inspect the harmonic amplitudes and
 * phases, the time-domain cycle and how far the generator advanced.
 */
#include "core/ParamLayout.h"
#include "engine/TableBank.h"
#include "engine/WaveRecipes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <set>
#include <thread>

namespace
{
using Bank = vn::TableBank;

/** Harmonic coefficients of one cycle by direct summation in double: entry h is 2 X_h / n
    (the complex amplitude of harmonic h), entry 0 the mean. Independent of the bank's transform. */
std::vector<std::complex<double>> harmonicsOf (const float* cycle, int n)
{
    // Holds e^(−2πi m / n) for every m; the sum below looks it up at (h · i) mod n, since the
    // exponent repeats with period n.
    std::vector<std::complex<double>> twiddle ((size_t) n);
    for (int m = 0; m < n; ++m)
        twiddle[(size_t) m] = std::polar (1.0, -2.0 * M_PI * m / n);

    std::vector<std::complex<double>> c ((size_t) (n / 2 + 1));
    for (int h = 0; h <= n / 2; ++h)
    {
        std::complex<double> sum;
        for (int i = 0; i < n; ++i)
            sum += (double) cycle[i] * twiddle[(size_t) ((h * i) % n)];
        // Doubling folds the negative-frequency half into each harmonic, so a cycle A cos (2π h t
        // + φ) yields exactly A e^(iφ); DC and the Nyquist bin have no mirror image and are not
        // doubled.
        c[(size_t) h] = sum * ((h == 0 || h == n / 2) ? 1.0 : 2.0) / (double) n;
    }
    return c;
}

const float* levelData (const Bank& bank, int t, int f, int k)
{
    // offset[f][k] is where level k of frame f starts inside the table's one flat data array.
    return bank.tables[t].data.data() + bank.tables[t].offset[f][k];
}

/** Holds one bank for the content tests and lets it go afterwards, so the sharing tests see none. */
struct TableBankContent : ::testing::Test
{
    // Built in SetUpTestSuite and reset in TearDownTestSuite; without the reset this holder would
    // keep the bank alive after the content tests, and the release test could never see it freed.
    static inline std::shared_ptr<const Bank> bank;

    static void SetUpTestSuite() { bank = Bank::get(); }
    static void TearDownTestSuite() { bank.reset(); }
};
} // namespace

TEST_F (TableBankContent, LayoutOffsetsAndNames)
{
    for (int t = 0; t < Bank::numTables; ++t)
    {
        const auto& table = bank->tables[t];
        ASSERT_EQ (table.data.size(), 274432u);
        ASSERT_NE (table.name, nullptr);
        EXPECT_EQ (juce::String::fromUTF8 (table.name), vn::tableName (t)) << t;

        for (int f = 0; f < Bank::numFrames; ++f)
        {
            EXPECT_EQ (table.offset[f][0], f * Bank::frameSize);
            for (int k = 0; k + 1 < Bank::numLevels; ++k)
                EXPECT_EQ (table.offset[f][k + 1] - table.offset[f][k], Bank::levelLength (k)) << f << " " << k;
        }
        EXPECT_EQ (table.offset[0][0], 0);
        // A frame spans 4288 samples: 274368 = 63 · 4288 + 4224, so level 9 starts 4224 into a
        // frame, and its 64 samples end frame 63 exactly at 274432, the table's size.
        EXPECT_EQ (table.offset[0][9], 4224);
        EXPECT_EQ (table.offset[63][9], 274368);
    }
    EXPECT_STREQ (bank->tables[0].name, "VINDRA");
    EXPECT_STREQ (bank->tables[23].name, "MOLN");
}

TEST_F (TableBankContent, LevelZeroOfEveryFramePeaksAtNineTenths)
{
    for (int t = 0; t < Bank::numTables; ++t)
        for (int f = 0; f < Bank::numFrames; ++f)
        {
            const float* level0 = levelData (*bank, t, f, 0);
            float peak = 0.0f;
            for (int i = 0; i < 2048; ++i)
            {
                ASSERT_TRUE (std::isfinite (level0[i])) << t << " " << f;
                peak = std::max (peak, std::abs (level0[i]));
            }
            // Each of the 64 frames must reach exactly 0.9, so the peak is set frame by frame and
            // not just once for the table.
            EXPECT_NEAR (peak, 0.9f, 1.0e-6f) << "table " << t << " frame " << f;
        }
}

TEST_F (TableBankContent, LevelNineOfEveryFrameIsOneSineCycle)
{
    for (int t = 0; t < Bank::numTables; ++t)
        for (int f = 0; f < Bank::numFrames; ++f)
        {
            const float* level9 = levelData (*bank, t, f, 9);
            const auto c = harmonicsOf (level9, 64);
            for (int n = 0; n < 64; ++n)
            {
                // harmonicsOf turns a cycle A cos (θ + φ) into c[1] = A e^(iφ), and sin (θ + φ +
                // π/2) is that same cosine, so matching it sample by sample leaves room for no
                // other harmonic.
                const double sine = std::abs (c[1]) * std::sin (2.0 * M_PI * n / 64.0 + std::arg (c[1]) + M_PI / 2.0);
                ASSERT_NEAR (level9[n], sine, 2.0e-6) << "table " << t << " frame " << f << " sample " << n;
            }
        }
}

// Every level holds harmonics 1 to 512 >> k of its frame and nothing else: no DC, nothing above,
// and the harmonics it keeps are those of level 0 (same gain, same phase).
TEST_F (TableBankContent, EveryLevelIsBandLimitedCopyOfLevelZero)
{
    for (int t = 0; t < Bank::numTables; ++t)
        for (int f : { 0, 37, 63 })
        {
            const auto reference = harmonicsOf (levelData (*bank, t, f, 0), 2048);
            for (int k = 0; k < Bank::numLevels; ++k)
            {
                SCOPED_TRACE ("table " + std::to_string (t) + " frame " + std::to_string (f) + " level " + std::to_string (k));
                const int n = Bank::levelLength (k);
                const int highest = Bank::highestHarmonic (k);
                // Level 0 is its own reference, so for k = 0 only the DC check and the check above
                // harmonic 512 can fail.
                const auto c = k == 0 ? reference : harmonicsOf (levelData (*bank, t, f, k), n);

                // Limits: DC under 1e-6, anything above highestHarmonic under 1e-5, and each kept
                // harmonic within 1e-5 of level 0's complex value, which pins both gain and phase.
                EXPECT_LT (std::abs (c[0]), 1.0e-6);
                double above = 0.0;
                for (int h = highest + 1; h <= n / 2; ++h)
                    above = std::max (above, std::abs (c[(size_t) h]));
                EXPECT_LT (above, 1.0e-5);

                double mismatch = 0.0;
                for (int h = 1; h <= highest; ++h)
                    mismatch = std::max (mismatch, std::abs (c[(size_t) h] - reference[(size_t) h]));
                EXPECT_LT (mismatch, 1.0e-5);
            }
        }
}

// Level 0 must be the frame's recipe itself, only scaled: the harmonics a frequency-domain recipe
// sets (amp * sin (2 pi h t + phase)) or those of a time-domain recipe's cycle, all by one gain.
TEST_F (TableBankContent, LevelZeroHoldsTheRecipeHarmonicsUnderOneGain)
{
    for (int t = 0; t < Bank::numTables; ++t)
    {
        // The table's own generator as the bank seeds it, run on through the earlier frames.
        qs::Rng rng { lowbias32 (lowbias32 ((uint32_t) t + 1u) ^ 0xA511E9B3u) | 1u };
        int framesDone = 0;

        for (int f : { 0, 37, 63 })
        {
            SCOPED_TRACE ("table " + std::to_string (t) + " frame " + std::to_string (f));
            std::vector<float> time (vn::recipeCycleLength, 0.0f);
            auto hs = std::make_unique<vn::Harmonics>();
            // The generator state runs on from frame to frame, so reaching frame f means
            // generating frames 0 to f − 1 first; framesDone lets frames 37 and 63 continue from
            // where the previous target stopped.
            for (; framesDone < f; ++framesDone)
                vn::genFrame (t, (float) framesDone / 63.0f, time.data(), *hs, rng);
            // Cleared before the target frame, so nothing the earlier frames wrote is counted as
            // part of it.
            std::fill (time.begin(), time.end(), 0.0f);
            *hs = {};
            vn::genFrame (t, (float) f / 63.0f, time.data(), *hs, rng);
            ++framesDone;

            std::vector<std::complex<double>> expected (513);
            const auto cycle = harmonicsOf (time.data(), 2048);
            // A frequency-domain recipe's amp · sin (2π h t + phase) equals amp · cos (2π h t +
            // phase − π/2), which harmonicsOf reports as polar (amp, phase − π/2); time-domain
            // recipes are transformed from the cycle they wrote.
            for (int h = 1; h <= 512; ++h)
                expected[(size_t) h] = vn::isTimeDomainTable (t)
                                           ? cycle[(size_t) h]
                                           : std::polar ((double) hs->amp[h], (double) hs->phase[h] - M_PI / 2.0);

            const auto actual = harmonicsOf (levelData (*bank, t, f, 0), 2048);
            double dot = 0.0, norm = 0.0;
            for (int h = 1; h <= 512; ++h)
            {
                dot += std::real (actual[(size_t) h] * std::conj (expected[(size_t) h]));
                norm += std::norm (expected[(size_t) h]);
            }
            ASSERT_GT (norm, 0.0);
            // Least-squares real gain: the g that minimises Σ |actual − g · expected|² is Re Σ
            // actual · conj (expected) divided by Σ |expected|²; requiring g > 0 rules out a
            // polarity flip.
            const double gain = dot / norm;
            EXPECT_GT (gain, 0.0);

            double mismatch = 0.0;
            for (int h = 1; h <= 512; ++h)
                mismatch = std::max (mismatch, std::abs (actual[(size_t) h] - gain * expected[(size_t) h]));
            // Once that one gain is taken out, harmonics 1 to 512 must agree to within 1e-5, so
            // the bank may rescale a recipe but not reshape it.
            EXPECT_LT (mismatch, 1.0e-5);
        }
    }
}

//==============================================================================
TEST (TableBankSharing, ConcurrentGetReturnsOneObject)
{
    constexpr int numThreads = 8;
    // Every thread spins on this flag, so the eight calls to get start as close together as the
    // scheduler allows.
    std::atomic<bool> go { false };
    std::vector<std::shared_ptr<const Bank>> got (numThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < numThreads; ++i)
        threads.emplace_back ([&, i] {
            while (! go.load())
                std::this_thread::yield();
            got[(size_t) i] = Bank::get();
        });
    go = true;
    for (auto& th : threads)
        th.join();

    for (auto& b : got)
    {
        ASSERT_NE (b, nullptr);
        EXPECT_EQ (b.get(), got[0].get());
    }
    // The vector still holds the bank, so a later get must hand back the same object and not a new
    // build.
    EXPECT_EQ (Bank::get().get(), got[0].get());
}

TEST (TableBankSharing, ReleaseOfLastHolderFreesItAndNextGetRebuildsIdentically)
{
    auto first = Bank::get();
    auto second = first;
    // Watches the bank without holding it, so expired () turns true only when the last strong
    // reference is gone.
    std::weak_ptr<const Bank> watch = first;

    std::vector<std::vector<float>> data;
    std::vector<std::vector<int>> offsets;
    for (const auto& table : first->tables)
    {
        data.push_back (table.data);
        // offset is a contiguous numFrames × numLevels array, so it is copied flat from its first
        // element and compared the same way below.
        offsets.emplace_back (&table.offset[0][0], &table.offset[0][0] + Bank::numFrames * Bank::numLevels);
    }

    first.reset();
    EXPECT_FALSE (watch.expired()) << "freed while a holder keeps it";
    second.reset();
    // This holds only if no other holder exists anywhere, which is why the content suite resets
    // its static bank.
    ASSERT_TRUE (watch.expired()) << "the last holder's release must free the bank";

    const auto rebuilt = Bank::get();
    for (int t = 0; t < Bank::numTables; ++t)
    {
        const auto& table = rebuilt->tables[t];
        ASSERT_EQ (table.data.size(), data[(size_t) t].size());
        // Compared byte for byte, so two builds must agree to the bit, not merely within a
        // tolerance.
        EXPECT_EQ (std::memcmp (table.data.data(), data[(size_t) t].data(), data[(size_t) t].size() * sizeof (float)), 0)
            << "table " << t << " differs between builds";
        EXPECT_TRUE (std::equal (offsets[(size_t) t].begin(), offsets[(size_t) t].end(), &table.offset[0][0])) << t;
    }
}

//==============================================================================
namespace
{
struct Frame
{
    std::vector<float> time = std::vector<float> (vn::recipeCycleLength, 0.0f);
    vn::Harmonics hs {};
    // The same seed for every Frame; rngAfter keeps the state after the call, so tests can tell
    // whether genFrame drew from the generator and how often.
    uint32_t rngBefore = 0x2545F491u;
    uint32_t rngAfter = 0;

    Frame (int table, float x)
    {
        qs::Rng rng { rngBefore };
        vn::genFrame (table, x, time.data(), hs, rng);
        rngAfter = rng.state;
    }

    std::set<int> nonZeroHarmonics() const
    {
        std::set<int> s;
        for (int h = 1; h <= vn::Harmonics::maxHarmonic; ++h)
            if (hs.amp[h] != 0.0f)
                s.insert (h);
        return s;
    }
};

struct RecipeCase
{
    const char* name;
    int table;
    float x;
    std::function<void (const Frame&)> check;
};

std::ostream& operator<< (std::ostream& os, const RecipeCase& c) { return os << c.name; }

std::set<int> oddFrom3To63()
{
    std::set<int> s;
    for (int h = 3; h <= 63; h += 2)
        s.insert (h);
    return s;
}

size_t distinctValues (const std::vector<float>& v) { return std::set<float> (v.begin(), v.end()).size(); }

const RecipeCase recipeCases[] = {
    { "SawBladeFrame0IsSawtooth", 1, 0.0f, [] (const Frame& fr) {
          for (int h = 1; h <= 512; ++h)
              ASSERT_FLOAT_EQ (fr.hs.amp[h], 1.0f / (float) h) << h;
      } },
    { "SawBladeFrame63KeepsOnlyOddHarmonics", 1, 1.0f, [] (const Frame& fr) {
          for (int h = 1; h <= 512; ++h)
              ASSERT_FLOAT_EQ (fr.hs.amp[h], (h & 1) ? 1.0f / (float) h : 0.0f) << h;
      } },
    { "PulseAtHalfWidthHasNoEvenHarmonics", 2, 0.0f, [] (const Frame& fr) {
          for (int h = 1; h <= 512; ++h)
          {
              if ((h & 1) == 0)
                  ASSERT_LT (std::abs (fr.hs.amp[h]), 1.0e-6f) << h;
              else
                  ASSERT_NEAR (std::abs (fr.hs.amp[h]), 1.0f / (float) h, 1.0e-6f) << h;
              // Every harmonic carries π/2 as a float, so all partials share one phase.
              ASSERT_FLOAT_EQ (fr.hs.phase[h], 1.5707964f);
          }
      } },
    { "OctaveAtZeroIsFundamentalPlusOddHarmonics", 17, 0.0f, [] (const Frame& fr) {
          auto expected = oddFrom3To63();
          expected.insert (1);
          EXPECT_EQ (fr.nonZeroHarmonics(), expected);
          EXPECT_EQ (fr.hs.amp[1], 1.0f);
          for (int h = 3; h <= 63; h += 2)
              EXPECT_FLOAT_EQ (fr.hs.amp[h], 0.15f / (float) (h * h)) << h;
      } },
    { "OctaveAtOneAddsOctaves", 17, 1.0f, [] (const Frame& fr) {
          auto expected = oddFrom3To63();
          expected.insert ({ 1, 2, 4, 8 });
          EXPECT_EQ (fr.nonZeroHarmonics(), expected);
          EXPECT_FLOAT_EQ (fr.hs.amp[2], 0.6f);
          EXPECT_FLOAT_EQ (fr.hs.amp[4], 0.4f);
          EXPECT_FLOAT_EQ (fr.hs.amp[8], 0.25f);
          EXPECT_FLOAT_EQ (fr.hs.amp[3], 0.45f / 9.0f);
      } },
    { "OrganAtZeroIsFirstRegistration", 5, 0.0f, [] (const Frame& fr) {
          EXPECT_EQ (fr.nonZeroHarmonics(), (std::set<int> { 1, 2, 3 }));
          EXPECT_EQ (fr.hs.amp[1], 1.0f);
      } },
    { "OrganAtOneIsLastRegistrationExactly", 5, 1.0f, [] (const Frame& fr) {
          EXPECT_EQ (fr.nonZeroHarmonics(), (std::set<int> { 1, 4, 8, 16 }));
          for (int h : { 1, 4, 8, 16 })
              EXPECT_EQ (fr.hs.amp[h], 1.0f) << h;
      } },
    { "FormantUsesHarmonics1To128", 4, 0.5f, [] (const Frame& fr) {
          EXPECT_EQ (*fr.nonZeroHarmonics().rbegin(), 128);
          EXPECT_EQ (fr.nonZeroHarmonics().size(), 128u);
      } },
    { "FormantAtOneIsLastVowel", 4, 1.0f, [] (const Frame& fr) {
          // Harmonic 5 (350 Hz) against the vowel's formants 325, 700 and 2530 Hz.
          auto peak = [] (float q, float f, float gain) { const float d = (q - f) / (0.08f * f + 60.0f); return gain / (1.0f + d * d); };
          // Each formant adds gain / (1 + d²), where d is the distance in Hz divided by a
          // bandwidth of 0.08 · f + 60; the sum is then divided by √5.
          const float expected = (peak (350.0f, 325.0f, 1.0f) + peak (350.0f, 700.0f, 0.6f) + peak (350.0f, 2530.0f, 0.35f)) / std::sqrt (5.0f);
          EXPECT_NEAR (fr.hs.amp[5], expected, 1.0e-6f);
      } },
    { "VoiceUsesHarmonics1To64AndDraws512", 15, 0.25f, [] (const Frame& fr) {
          EXPECT_EQ (*fr.nonZeroHarmonics().rbegin(), 64);
          // A copy seeded like the frame and stepped 512 times must land on the same state, which
          // proves the recipe draws exactly 512 numbers even though it sounds only 64 harmonics.
          qs::Rng advanced { fr.rngBefore };
          for (int i = 0; i < 512; ++i)
              advanced.next();
          EXPECT_EQ (fr.rngAfter, advanced.state);
          for (int h = 1; h <= 512; ++h)
              ASSERT_TRUE (fr.hs.phase[h] >= 0.0f && fr.hs.phase[h] < 6.2831855f * 0.15f) << h;
      } },
    { "GlassSoundsTwelvePartialsWithEveryThirdLifted", 11, 0.0f, [] (const Frame& fr) {
          EXPECT_EQ (fr.nonZeroHarmonics(), (std::set<int> { 1, 2, 3, 4, 5, 7, 9, 11, 14, 17, 21, 26 }));
          EXPECT_FLOAT_EQ (fr.hs.amp[1], 1.0f);
          // The decay follows a partial's position in the set, not its harmonic number: harmonic 3
          // is the third partial and gets e^(−2 · 1.2), while harmonic 21, the eleventh, gets 1.4
          // · e^(−10 · 1.2).
          EXPECT_FLOAT_EQ (fr.hs.amp[2], 1.4f * std::exp (-1.2f));
          EXPECT_FLOAT_EQ (fr.hs.amp[3], std::exp (-2.4f));
          EXPECT_FLOAT_EQ (fr.hs.amp[21], 1.4f * std::exp (-10.0f * 1.2f));
      } },
    { "SharpHasOnlyOddHarmonics", 10, 0.5f, [] (const Frame& fr) {
          for (int h = 1; h <= 512; ++h)
              ASSERT_EQ (fr.hs.amp[h] != 0.0f, (h & 1) == 1) << h;
      } },
    { "CloudStopsAtHarmonic48", 23, 0.5f, [] (const Frame& fr) {
          EXPECT_EQ (fr.nonZeroHarmonics().size(), 48u);
          EXPECT_EQ (*fr.nonZeroHarmonics().rbegin(), 48);
      } },
    { "StaircaseHas64StepsAtFrame0", 13, 0.0f, [] (const Frame& fr) {
          EXPECT_EQ (distinctValues (fr.time), 64u);
          EXPECT_EQ (fr.time.front(), -1.0f);
          EXPECT_EQ (fr.time.back(), 1.0f);
      } },
    { "StaircaseHas3StepsAtFrame63", 13, 1.0f, [] (const Frame& fr) {
          EXPECT_EQ (std::set<float> (fr.time.begin(), fr.time.end()), (std::set<float> { -1.0f, 0.0f, 1.0f }));
      } },
    { "WaveFoldKeepsSixfoldDriveInRange", 18, 1.0f, [] (const Frame& fr) {
          for (float v : fr.time)
              ASSERT_TRUE (v >= -1.0f && v <= 1.0f) << v;
          EXPECT_EQ (fr.time[0], 0.0f); // 6 folds to 0
          EXPECT_EQ (fr.time[128], 0.5f); // 4.5 folds to -2.5, then to 0.5
      } },
    { "HalfSineCycleHasAnOffset", 19, 1.0f, [] (const Frame& fr) {
          double mean = 0.0;
          for (float v : fr.time)
              mean += v;
          // The raw cycle keeps an offset above 0.1, yet the level test above allows no DC in any
          // level, so the bank must strip it while building the levels.
          EXPECT_GT (std::abs (mean / 2048.0), 0.1);
      } },
    { "TrianglePulseRisesFromMinusOneToOne", 21, 0.5f, [] (const Frame& fr) {
          EXPECT_EQ (fr.time[0], -1.0f);
          EXPECT_NEAR (*std::max_element (fr.time.begin(), fr.time.end()), 1.0f, 1.0e-3f);
      } },
    { "ChaosCycleWrapsSmoothly", 20, 1.0f, [] (const Frame& fr) {
          for (float v : fr.time)
              ASSERT_TRUE (v >= -1.0f && v <= 1.0f) << v;
          // The last sample approaches the first point again (cosine step towards it).
          EXPECT_NEAR (fr.time.back(), fr.time.front(), 0.01f);
      } },
};

struct TableBankRecipe : ::testing::TestWithParam<RecipeCase> {};
} // namespace

TEST_P (TableBankRecipe, Property)
{
    const auto& c = GetParam();
    c.check (Frame (c.table, c.x));
}

INSTANTIATE_TEST_SUITE_P (Cases, TableBankRecipe, ::testing::ValuesIn (recipeCases),
                          [] (const ::testing::TestParamInfo<RecipeCase>& c) { return std::string (c.param.name); });

TEST (TableBankRecipes, OnlyTheVoiceTableDrawsFromTheTableGenerator)
{
    // At x = 0.4, table 15 is the only one of the 24 that changes the generator passed in; every
    // other table leaves its state as it was.
    for (int t = 0; t < 24; ++t)
    {
        const Frame fr (t, 0.4f);
        EXPECT_EQ (fr.rngAfter != fr.rngBefore, t == 15) << t;
    }
}

TEST (TableBankRecipes, FixedSeedTablesDrawTheSameNumbersInEveryFrame)
{
    for (int t : { 6, 12, 23 })
    {
        // Consecutive frames from one running table generator, as the bank calls them.
        qs::Rng rng { 12345u };
        std::vector<float> time (vn::recipeCycleLength);
        vn::Harmonics first {}, second {};
        vn::genFrame (t, 0.0f, time.data(), first, rng);
        vn::genFrame (t, 0.0f, time.data(), second, rng);
        // Two calls in a row on one running generator must give identical output, so these tables
        // do not take their numbers from that generator.
        EXPECT_EQ (std::memcmp (&first, &second, sizeof (first)), 0) << t;

        // The phases of these two come from the draws alone, so every frame shares them.
        if (t != 23)
        {
            // Frame starts from a seed other than 12345, so equal phases here also show that they
            // depend on neither the generator passed in nor x.
            const Frame last (t, 1.0f);
            EXPECT_EQ (std::memcmp (first.phase, last.hs.phase, sizeof (first.phase)), 0) << t;
        }
    }
}

TEST (TableBankRecipes, TablesAboveTheLastUseTheLastRecipe)
{
    // Table 99 is out of range and must yield exactly the harmonics of table 23 at the same x.
    const Frame last (23, 0.7f), beyond (99, 0.7f);
    EXPECT_EQ (std::memcmp (&last.hs, &beyond.hs, sizeof (last.hs)), 0);
}
