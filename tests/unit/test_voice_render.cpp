// vn::Synth::renderVoice against the plain per-sample renderer, over the features a voice has.

#include "test_voice_render_reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace
{
/** A bank with smooth, cheap content: every frame morphs between two band-limited cycles. The
    renderers read the same data, so any content shows a difference in how they read it. */
const vn::TableBank& smoothBank()
{
    // Built once on first use and shared by every test in this file.
    static const std::unique_ptr<vn::TableBank> bank = []
    {
        auto b = std::make_unique<vn::TableBank>();
        for (int t = 0; t < vn::TableBank::numTables; ++t)
        {
            auto& table = b->tables[t];
            for (int k = 0; k < vn::TableBank::numLevels; ++k)
            {
                // Each level halves the cycle length down to a floor of 64 samples (level 0: 2048,
                // level 5 and above: 64). Harmonics stay at 5 until 512 >> k drops below it, at
                // level 7, so every cycle stays well below half its length.
                const int n = std::max (2048 >> k, 64);
                const int harmonics = std::min (512 >> k, 5);
                std::vector<float> c1 ((size_t) n), c2 ((size_t) n);
                for (int i = 0; i < n; ++i)
                    for (int h = 1; h <= harmonics; ++h)
                    {
                        // t shifts the phase of the first cycle per table, and the second cycle
                        // falls off as 1/h², so the two cycles differ in shape.
                        const double ph = 2.0 * M_PI * h * i / n;
                        c1[(size_t) i] += (float) (std::sin (ph + 0.1 * t) / h * 0.7);
                        c2[(size_t) i] += (float) (std::cos (ph * 1.0 + 0.3 * h) / (h * h) * 0.6);
                    }
                for (int f = 0; f < vn::TableBank::numFrames; ++f)
                {
                    // Linear morph: frame 0 is the first cycle alone and frame 63 the second
                    // alone.
                    const float x = (float) f / 63.0f;
                    // offset[f][k] is where frame f of level k starts in the table's flat data.
                    float* out = table.data.data() + table.offset[f][k];
                    for (int i = 0; i < n; ++i)
                        out[i] = c1[(size_t) i] * (1.0f - x) + c2[(size_t) i] * x;
                }
            }
        }
        return b;
    }();
    return *bank;
}

struct Engine
{
    Engine (double hostRate = 48000.0)
    {
        synth = std::make_unique<vn::Synth>();
        // Prepared for blocks of 512 samples; the render tests also make calls longer than that.
        synth->prepare (hostRate, 512);
    }
    std::unique_ptr<vn::Synth> synth;
};

// Note-off as the tests need it. Envelopes that are idle stay idle rather than being put into
// release.
void release (vn::Voice& v)
{
    v.gate = false;
    for (vn::Env* e : { &v.amp, &v.env2, &v.env3 })
        if (e->state != vn::envState::idle)
            e->state = vn::envState::release;
}

struct RenderCase
{
    const char* name;
    int note;
    std::function<void (vn::Params&)> patch;
};

// Only chamber A is heard, through table 1 and filter and drive type 0. The amp envelope is short,
// so the voice ends well within the chunk limit.
vn::Params basePatch()
{
    vn::Params p;
    p.chamber[0].tab = 1;
    p.chamber[0].niva = 0.8f;
    p.chamber[1].niva = 0.0f;
    p.filter[0].typ = 0;
    p.filter[1].typ = 0;
    p.driv_typ = 0;
    p.env[0] = { 0.003f, 0.05f, 0.6f, 0.02f, false };
    return p;
}

/** Renders one voice through the engine and the plain per-sample renderer until it has been
    released and ended, and expects the same sound (to rounding: the plain renderer reads its
    tables and sines by other, slower formulas) and the same voice state. */
void expectMatchesPlainRenderer (const vn::Params& p, int note, int releaseChunk = 20)
{
    Engine engine;
    auto& synth = *engine.synth;
    const auto& bank = smoothBank();
    // Every modulation source is zero except source 12, which the modulation cases route as MAKRO
    // 1.
    float sources[vn::numModSources] = {};
    sources[12] = 0.7f;
    // Chunk sizes cycle through 1, odd, tiny and larger-than-block lengths, so rendering must give
    // the same sound however a note is split into calls.
    const int chunks[] = { 1, 37, 64, 512, 200, 96, 1024, 33 };

    vn::Voice& fast = synth.voices[0];
    synth.startVoice (p, fast, note, 0.8f, false, false);
    // A copy made straight after the start, so both renderers begin from identical state.
    vn::Voice plain = fast;
    reference::Cell cell;

    double errorEnergy = 0.0, energy = 0.0;
    int chunk = 0;
    // Runs until the engine's voice ends, with at most 400 chunks as a bound.
    for (; chunk < 400 && fast.amp.state != vn::envState::idle; ++chunk)
    {
        // Both voices are released in the same chunk, so their envelopes stay in step.
        if (chunk == releaseChunk)
        {
            release (fast);
            release (plain);
        }
        const int n = chunks[chunk % 8];
        std::vector<float> l1 ((size_t) n), r1 ((size_t) n), l2 ((size_t) n), r2 ((size_t) n);
        synth.renderVoice (p, fast, bank, sources, 120.0, l1.data(), r1.data(), n);
        reference::renderVoice (synth, p, plain, cell, bank, sources, 120.0, l2.data(), r2.data(), n);
        for (size_t i = 0; i < (size_t) n; ++i)
        {
            ASSERT_TRUE (std::isfinite (l1[i]) && std::isfinite (r1[i]));
            // Error energy is summed against the reference energy. The bound at the end, 1e-8 of
            // the signal energy, is an error about 80 dB below the sound.
            errorEnergy += (double) (l1[i] - l2[i]) * (l1[i] - l2[i]) + (double) (r1[i] - r2[i]) * (r1[i] - r2[i]);
            energy += (double) l2[i] * l2[i] + (double) r2[i] * r2[i];
        }
        // Envelope states must agree chunk by chunk, so both voices end in the same call.
        ASSERT_EQ (fast.amp.state, plain.amp.state) << "chunk " << chunk;
        ASSERT_EQ (fast.note, plain.note);
    }
    // Proves the case actually made sound, so a silent pair cannot pass trivially.
    EXPECT_GT (energy, 1.0);
    EXPECT_LT (errorEnergy, 1e-8 * energy);
    EXPECT_EQ (fast.note, -1) << "the voice ends after its release";
    EXPECT_FALSE (fast.gate);
    // Oscillator phases must also end where the plain renderer left them.
    for (int i = 0; i < vn::maxUnison; ++i)
    {
        EXPECT_NEAR (fast.phaseA[i], plain.phaseA[i], 1e-6);
        EXPECT_NEAR (fast.phaseB[i], plain.phaseB[i], 1e-6);
    }
    EXPECT_NEAR (fast.hubPhase, plain.hubPhase, 1e-6);
}
} // namespace

TEST (VoiceRender, MatchesPerSampleRendering)
{
    const RenderCase cases[] = {
        { "single oscillator", 69, [] (vn::Params&) {} },
        { "full unison with hub, B to A, noise, filters in series and tube drive", 57, [] (vn::Params& p)
          {
              p.chamber[0] = { 3, 0.3f, 0.4f, 2, 0, 0, 0.0f, 0.8f, 7, 0.7f, 0.8f };
              p.chamber[1] = { 7, 0.6f, 0.3f, 1, -1, 7, 12.0f, 0.5f, 7, 0.4f, 0.5f };
              p.nav_a = 0.4f; p.nav_b = 0.3f; p.nav_kvot = 3.0f; p.b_till_a = 0.35f;
              p.brus = 0.3f; p.brusfarg = 0.2f;
              p.filter[0] = { 2, 0.6f, 0.5f, 0.3f, 0.5f };
              p.filter[1] = { 8, 0.4f, 0.3f, 0.0f, 0.0f };
              p.driv_typ = 1; p.driv = 0.5f;
          } },
        { "sync and quantise warps, parallel filters, fold drive, modulation", 40, [] (vn::Params& p)
          {
              p.chamber[0] = { 5, 0.8f, 0.7f, 3, 1, 0, 0.0f, 0.7f, 3, 1.0f, 0.3f };
              p.chamber[1] = { 9, 0.1f, 0.6f, 4, 0, 0, 0.0f, 0.6f, 2, 0.2f, 1.0f };
              p.rutt = 1;
              p.filter[0] = { 4, 0.3f, 0.2f, 0.0f, 0.2f };
              p.filter[1] = { 7, 0.5f, 0.6f, 0.0f, 0.0f };
              p.driv_typ = 2; p.driv = 0.3f;
              p.slot[0] = { 1, 1, 0.5f };  // ENV 2 -> A POSITION
              p.slot[1] = { 6, 19, 0.4f }; // ANSLAG -> VOLYM
              p.slot[2] = { 7, 23, 0.2f }; // TANGENT -> TONHÖJD
              p.slot[3] = { 10, 18, 0.7f }; // SLUMP -> PANORERING
              p.env[1] = { 0.01f, 0.05f, 0.2f, 0.05f, false };
          } },
        { "increments above one cycle per sample, ladder, rectifier", 127, [] (vn::Params& p)
          {
              p.chamber[0].okt = 3; p.chamber[0].uni = 2; p.chamber[0].det = 1.0f;
              p.nav_kvot = 16.0f; p.nav_a = 0.6f;
              p.filter[0] = { 6, 0.9f, 0.7f, 0.0f, 0.0f };
              p.driv_typ = 4; p.driv = 0.6f;
          } },
        { "silent chamber B still modulates A", 64, [] (vn::Params& p)
          {
              p.chamber[1].niva = 0.0f; p.chamber[1].uni = 4; p.b_till_a = 0.8f;
              // Source 12 is given a non-zero value above, so these slots really move both
              // destinations.
              p.slot[0] = { 12, 11, -0.5f }; // MAKRO 1 -> B → A
              p.slot[1] = { 12, 10, 0.6f };  // MAKRO 1 -> NAV KVOT
              p.nav_a = 0.5f;
          } },
    };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE (tc.name);
        vn::Params p = basePatch();
        tc.patch (p);
        expectMatchesPlainRenderer (p, tc.note);
    }
}

// What the modulation moves from cell to cell ramps through the cell as the plain renderer ramps
// it: a voice LFO at 20 Hz on each level and phase-modulation depth, some swinging a source in
// and out of silence.
TEST (VoiceRender, MovingLevelsAndDepthsRampLikePerSampleRendering)
{
    // Sets up a 20 Hz sine on LFO 1 routed by slot 0 to one destination at the given depth.
    // Chamber B, hub, B → A and noise are also active, so every moving level has a partner.
    const auto lfoOn = [] (vn::Params& p, int destination, float depth)
    {
        p.chamber[0].niva = 0.5f;
        p.chamber[1] = { 5, 0.4f, 0.0f, 0, 0, 7, 0.0f, 0.4f, 3, 0.3f, 0.6f };
        p.nav_a = 0.3f; p.nav_b = 0.25f; p.nav_kvot = 1.5f; p.b_till_a = 0.2f;
        p.brus = 0.2f;
        p.lfo[0] = { (int32_t) vn::LfoShape::sine, 20.0f, 0, true };
        p.slot[0] = { vn::modSrc::lfo1, destination, depth };
    };
    const RenderCase cases[] = {
        { "A NIVÅ", 57, [&] (vn::Params& p) { lfoOn (p, vn::modDst::aLevel, 0.4f); } },
        { "A NIVÅ through silence", 57, [&] (vn::Params& p) { lfoOn (p, vn::modDst::aLevel, 0.9f); } },
        { "B NIVÅ", 57, [&] (vn::Params& p) { lfoOn (p, vn::modDst::bLevel, 0.3f); } },
        { "B NIVÅ through silence, not modulating A", 57, [&] (vn::Params& p) { lfoOn (p, vn::modDst::bLevel, 0.9f); p.b_till_a = 0.0f; } },
        { "BRUS through silence", 57, [&] (vn::Params& p) { lfoOn (p, vn::modDst::noise, 0.5f); } },
        { "NAV MÄNGD", 57, [&] (vn::Params& p) { lfoOn (p, vn::modDst::hubAmount, 0.8f); } },
        { "B → A through zero", 57, [&] (vn::Params& p) { lfoOn (p, vn::modDst::bToA, 0.4f); } },
    };
    for (const auto& tc : cases)
    {
        SCOPED_TRACE (tc.name);
        vn::Params p = basePatch();
        tc.patch (p);
        expectMatchesPlainRenderer (p, tc.note);
    }
}

TEST (VoiceRender, EveryFilterTypeAndRoutingMatchesPerSampleRendering)
{
    // Each type in both places, both routings; the drive shapes take turns (every one is met).
    for (int type = 0; type < vn::numFilterTypes; ++type)
        for (int routing = 0; routing < vn::numFilterRoutings; ++routing)
        {
            // Drive shape is (type + 4·routing) mod the number of shapes; for example, type 2 with
            // routing 1 gives shape 6 when there are at least seven shapes.
            const int drive = (type + 4 * routing) % vn::numDriveShapes;
            SCOPED_TRACE (testing::Message() << "type " << type << " routing " << routing << " drive " << drive);
            vn::Params p = basePatch();
            p.chamber[0].uni = 3;
            p.brus = 0.2f;
            p.filter[0] = { type, 0.55f, 0.6f, 0.3f, 0.5f };
            // The second filter's type is offset by 1 + routing, so the pair differs from the
            // first filter.
            p.filter[1] = { (type + 1 + routing) % vn::numFilterTypes, 0.7f, 0.3f, -0.2f, 0.0f };
            p.rutt = routing;
            p.driv_typ = drive;
            p.driv = 0.4f;
            p.env[1] = { 0.01f, 0.05f, 0.2f, 0.05f, false };
            // Released at chunk 8 instead of the default 20, with pitch rising three semitones per
            // type.
            expectMatchesPlainRenderer (p, 48 + 3 * type, 8);
        }
}

// The frame runs the filters of all sounding voices side by side in vector lanes. Against the
// same frame with each voice's filters run alone, not one bit of the output may change: every
// filter type in both places, both routings, every drive shape, 16 voices whose cutoffs differ
// (key tracking, velocity, envelope 2) and which end at different times.
TEST (VoiceRender, FiltersAcrossVoicesChangeNoBit)
{
    Engine lanes, alone;
    // The reference engine runs each voice's filters on its own.
    alone.synth->frame->laneFilters = false;
    const auto& bank = smoothBank();
    float sources[vn::numModSources] = {};
    const int chunks[] = { 37, 256, 1, 64, 200 };

    for (int type1 = 0; type1 < vn::numFilterTypes; ++type1)
        for (int type2 = 0; type2 < vn::numFilterTypes; ++type2)
            for (int routing = 0; routing < vn::numFilterRoutings; ++routing)
                for (int drive = 0; drive < vn::numDriveShapes; ++drive)
                {
                    vn::Params p = basePatch();
                    p.filter[0] = { type1, 0.5f, 0.7f, 0.4f, 0.8f };
                    p.filter[1] = { type2, 0.65f, 0.4f, -0.3f, 0.5f };
                    p.slot[0] = { 6, 13, 0.3f }; // ANSLAG -> F1 FREKVENS: cutoffs differ by velocity
                    p.rutt = routing;
                    p.driv_typ = drive;
                    p.driv = 0.5f;
                    p.env[0] = { 0.002f, 0.05f, 0.6f, 0.003f, false };
                    p.env[1] = { 0.004f, 0.02f, 0.3f, 0.01f, false };

                    // Both engines start the same voices: notes 28 + 5i and velocities 0.3 +
                    // 0.04i, so voice 15 plays note 103 at 0.9 and every cutoff differs.
                    for (auto* engine : { &lanes, &alone })
                        for (int i = 0; i < vn::numVoices; ++i)
                            engine->synth->startVoice (p, engine->synth->voices[i], 28 + 5 * i, 0.3f + 0.04f * (float) i, false, false);

                    for (int chunk = 0; chunk < 12; ++chunk)
                    {
                        // Chunk 2 releases the even voices and chunk 4 the odd ones, so voices end
                        // at different times.
                        if (chunk == 2 || chunk == 4) // half the voices, then the others
                            for (auto* engine : { &lanes, &alone })
                                for (int i = chunk == 2 ? 0 : 1; i < vn::numVoices; i += 2)
                                    release (engine->synth->voices[i]);

                        const int n = chunks[chunk % 5];
                        std::vector<float> out[2][2];
                        int sounding = 0;
                        for (int e = 0; e < 2; ++e)
                        {
                            auto& synth = *(e == 0 ? lanes : alone).synth;
                            vn::Voice* list[vn::numVoices];
                            int count = 0;
                            // Only voices whose amp envelope is not idle are passed; both engines
                            // build the list the same way.
                            for (auto& v : synth.voices)
                                if (v.amp.state != vn::envState::idle)
                                    list[count++] = &v;
                            sounding = count;
                            out[e][0].assign ((size_t) n, 0.0f);
                            out[e][1].assign ((size_t) n, 0.0f);
                            synth.renderVoices (p, list, count, bank, sources, 120.0, out[e][0].data(), out[e][1].data(), n);
                        }
                        // memcmp demands identical bits, which is stricter than float equality: it
                        // also tells +0 from -0.
                        for (int c = 0; c < 2; ++c)
                            ASSERT_EQ (std::memcmp (out[0][c].data(), out[1][c].data(), sizeof (float) * (size_t) n), 0)
                                << "types " << type1 << "/" << type2 << " routing " << routing << " drive " << drive
                                << " chunk " << chunk << " channel " << c;
                        // Outputs are compared first, then the loop stops once nothing was
                        // sounding.
                        if (sounding == 0)
                            break;
                    }
                    // Filter state is compared as well, so a difference that has not yet reached
                    // the output still fails.
                    for (int i = 0; i < vn::numVoices; ++i)
                    {
                        const auto& a = lanes.synth->voices[i];
                        const auto& b = alone.synth->voices[i];
                        ASSERT_EQ (std::memcmp (a.filter[0].ladder, b.filter[0].ladder, sizeof (a.filter[0].ladder)), 0);
                        ASSERT_EQ (a.filter[1].svf[3].ic1eq, b.filter[1].svf[3].ic1eq);
                        ASSERT_EQ (a.note, b.note);
                    }
                }
}

TEST (VoiceRender, EndingVoiceAddsNothingAfterItsLastSubBlock)
{
    Engine engine;
    auto& synth = *engine.synth;
    vn::Params p = basePatch();
    // Amp envelope with very short stages, so the release ends inside the 4096-sample call.
    p.env[0] = { 0.0005f, 0.005f, 1.0f, 0.005f, false };
    vn::Voice& v = synth.voices[1];
    synth.startVoice (p, v, 60, 1.0f, false, false);
    std::vector<float> l (4096), r (4096);
    // The first 256 samples get the voice through its attack before release.
    synth.renderVoice (p, v, smoothBank(), std::vector<float> (20).data(), 120.0, l.data(), r.data(), 256);
    release (v);

    std::fill (l.begin(), l.end(), 0.0f);
    synth.renderVoice (p, v, smoothBank(), std::vector<float> (20).data(), 120.0, l.data(), r.data(), 4096);
    EXPECT_EQ (v.note, -1);
    EXPECT_EQ (v.amp.state, vn::envState::idle);

    int lastSound = -1;
    for (int i = 0; i < 4096; ++i)
        if (l[(size_t) i] != 0.0f)
            lastSound = i;
    ASSERT_GT (lastSound, 0);
    // End of the 32-sample sub-block holding the last non-zero sample. For example, a last sound
    // at 300 gives (300 / 32 + 1) · 32 = 320.
    const int endOfSubBlock = (lastSound / 32 + 1) * 32;
    // Ensures some samples lie past that sub-block for the check below to cover.
    EXPECT_LT (endOfSubBlock, 4096);
    for (int i = endOfSubBlock; i < 4096; ++i)
        ASSERT_EQ (l[(size_t) i], 0.0f) << i;
}

TEST (VoiceRender, NothingHappensForAnEmptyCall)
{
    Engine engine;
    auto& synth = *engine.synth;
    vn::Params p = basePatch();
    vn::Voice& v = synth.voices[2];
    synth.startVoice (p, v, 60, 1.0f, false, false);
    const double phase = v.phaseA[0];
    const float level = v.amp.level;
    float l = 0.0f, r = 0.0f;
    // A zero-length call must leave phases, envelope and note exactly as they were.
    synth.renderVoice (p, v, smoothBank(), std::vector<float> (20).data(), 120.0, &l, &r, 0);
    EXPECT_EQ (v.phaseA[0], phase);
    EXPECT_EQ (v.amp.level, level);
    EXPECT_EQ (v.note, 60);
}

TEST (VoiceRender, SilentChambersAndNoiseStandStill)
{
    // A chamber below the audible level keeps its phases where they were (chamber B also runs
    // while it modulates A); noise that is off leaves its generator alone.
    Engine engine;
    auto& synth = *engine.synth;
    vn::Params p = basePatch();
    p.chamber[0].uni = 3;
    p.chamber[1].uni = 3;
    vn::Voice& v = synth.voices[3];
    synth.startVoice (p, v, 60, 1.0f, false, false);
    std::vector<float> l (256), r (256), sources (20);

    // A level this small counts as silent, so chamber A's phases must not advance.
    p.chamber[0].niva = 0.0004f;
    const double a0 = v.phaseA[1], b0 = v.phaseB[1];
    const uint32_t rng = v.noiseRng;
    synth.renderVoice (p, v, smoothBank(), sources.data(), 120.0, l.data(), r.data(), 256);
    EXPECT_EQ (v.phaseA[1], a0);
    EXPECT_EQ (v.phaseB[1], b0);
    EXPECT_EQ (v.noiseRng, rng);
    EXPECT_EQ (v.lastB, 0.0f);

    // Chamber A is still silent, so only B's phase may move.
    p.b_till_a = 0.1f;
    synth.renderVoice (p, v, smoothBank(), sources.data(), 120.0, l.data(), r.data(), 256);
    EXPECT_NE (v.phaseB[1], b0) << "B runs while it modulates A, though it is not heard";
    EXPECT_EQ (v.phaseA[1], a0);

    // A is heard again and noise turns on, so A's phases move on from where they stopped and the
    // noise generator advances.
    p.chamber[0].niva = 0.8f;
    p.brus = 0.5f;
    synth.renderVoice (p, v, smoothBank(), sources.data(), 120.0, l.data(), r.data(), 256);
    EXPECT_NE (v.phaseA[1], a0) << "A resumes from where it stopped";
    EXPECT_NE (v.noiseRng, rng);
}
