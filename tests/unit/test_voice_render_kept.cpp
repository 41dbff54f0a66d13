// The voices keep their set-up (tuning, table frames, blended cycle, pans, filter coefficients)
// from one render call to the next. Whenever a parameter it follows moves, between host blocks or
// between the calls inside one, the output must be the one worked out afresh.

#include "test_voice_render_reference.h"
#include "test_voice_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace
{
/** Two chambers with unison and a moving position, noise, both filters, drive, a chorus; a
    level, the noise and the chorus mix move with the LFO. */
vn::Params movingPatch()
{
    vn::Params p = vt::quickParams();
    p.chamber[0] = { 1, 0.3f, 0.4f, 1, 0, 0, 0.0f, 0.8f, 3, 0.4f, 0.7f };
    p.chamber[1] = { 5, 0.6f, 0.2f, 0, -1, 7, 5.0f, 0.5f, 5, 0.3f, 0.8f };
    p.nav_a = 0.3f;
    p.b_till_a = 0.2f;
    p.brus = 0.1f;
    p.filter[0] = { 2, 0.6f, 0.4f, 0.2f, 0.5f };
    p.filter[1] = { 8, 0.5f, 0.3f, 0.0f, 0.0f };
    p.driv_typ = 1;
    p.driv = 0.3f;
    p.env[0].r = 0.02f;
    p.lfo[0] = { 0, 3.0f, 0, false };
    p.slot[0] = { vn::modSrc::lfo1, vn::modDst::bPosition, 0.3f }; // B's frames move, A's hold
    p.slot[1] = { vn::modSrc::macro1, vn::modDst::aWarp, 1.0f };    // A's warp amount held at the top
    p.slot[2] = { vn::modSrc::lfo1, vn::modDst::aLevel, -0.3f };    // levels and mixes ramp through their cells
    p.slot[3] = { vn::modSrc::lfo1, vn::modDst::noise, 0.1f };
    p.slot[4] = { vn::modSrc::lfo1, vn::modDst::chorus, 0.3f };
    p.ch_mix = 0.3f;
    p.makro[0] = 1.0f;
    return p;
}

/** A change at a host sample: a parameter the kept set-up follows, or a note. */
struct Move
{
    int at;
    std::function<void (vn::Params&)> patch;
    int noteOn = -1, noteOff = -1;
};

const std::vector<Move>& moves()
{
    static const std::vector<Move> list = {
        { 0, [] (vn::Params&) {}, 48 },
        { 1, [] (vn::Params&) {}, 52 },
        { 2, [] (vn::Params&) {}, 55 },
        { 900, [] (vn::Params& p) { p.chamber[0].tab = 7; } },
        { 1500, [] (vn::Params& p) { p.chamber[0].uni = 6; } },
        { 2100, [] (vn::Params& p) { p.chamber[0].vrid = 3; } },
        { 2600, [] (vn::Params& p) { p.chamber[0].vridm = 0.7f; } }, // only the sync's table level hears it
        { 3200, [] (vn::Params& p) { p.chamber[0].sprid = 0.1f; } },
        { 3800, [] (vn::Params& p) { p.filter[0].typ = 7; } },
        { 4300, [] (vn::Params& p) { p.filter[1].frek = 0.3f; } },
        { 4700, [] (vn::Params&) {}, -1, 48 }, // voice 0 ends: the others move up the list
        { 5100, [] (vn::Params& p) { p.brusfarg = 0.2f; p.glid = 0.3f; } },
        { 5600, [] (vn::Params&) {}, 60 },
        { 6100, [] (vn::Params& p) { p.chamber[1].vrid = 2; p.chamber[1].sprid = 0.0f; } },
        { 6700, [] (vn::Params& p) { p.filter[0].typ = 2; p.filter[1].typ = 3; } },
        { 7300, [] (vn::Params& p) { p.chamber[1].tab = 12; p.chamber[0].uni = 1; } },
        { 7900, [] (vn::Params&) {}, -1, 52 },
        { 8400, [] (vn::Params&) {}, 52 }, // the ended voice starts a new note
        { 9000, [] (vn::Params& p) { p.filter[0].frek = 0.8f; p.chamber[1].uni = 2; } },
    };
    return list;
}

/** Renders the moves through Synth::process in host blocks of `block` samples; the changes land
    between blocks or split a block into calls, as a host's automation and MIDI do. */
std::vector<float> render (vn::Synth& synth, int block, int length)
{
    vn::Params p = movingPatch();
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, block);
    size_t next = 0;
    for (int start = 0; start < length; start += block)
    {
        const int n = std::min (block, length - start);
        buffer.clear();
        int done = 0;
        while (done < n)
        {
            for (; next < moves().size() && moves()[next].at <= start + done; ++next)
            {
                const auto& m = moves()[next];
                m.patch (p);
                if (m.noteOn >= 0)
                    vt::noteOn (synth, p, m.noteOn);
                if (m.noteOff >= 0)
                    vt::noteOff (synth, p, m.noteOff);
            }
            const int until = next < moves().size() ? std::min (n, moves()[next].at - start) : n;
            synth.process (p, 120.0, (start + done) / 24000.0, buffer, done, until - done);
            done = until;
        }
        for (int ch = 0; ch < 2; ++ch)
            out.insert (out.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + n);
    }
    return out;
}
} // namespace

// Every host block size, two rates, and a new prepare between them: not one bit may differ from
// the render that works every set-up out afresh in each call.
TEST (VoiceRenderKept, MovedParametersChangeNoBitAgainstAFreshSetUp)
{
    for (const double rate : { 48000.0, 44100.0 })
        for (const int block : { 1, 64, 511, 4096 })
        {
            SCOPED_TRACE (testing::Message() << "rate " << rate << " block " << block);
            auto kept = vt::preparedSynth (48000.0, block);
            auto fresh = vt::preparedSynth (48000.0, block);
            fresh->frame->keepSetUp = false;
            if (rate != 48000.0) // a second prepare on the same engines: new rate, same frame
            {
                render (*kept, block, 2000);
                render (*fresh, block, 2000);
                kept->prepare (rate, block);
                fresh->prepare (rate, block);
            }
            const int length = 10000;
            const auto a = render (*kept, block, length);
            const auto b = render (*fresh, block, length);
            ASSERT_EQ (a.size(), b.size());
            size_t first = a.size();
            double energy = 0.0;
            for (size_t i = 0; i < a.size(); ++i)
            {
                energy += (double) a[i] * a[i];
                if (first == a.size() && std::memcmp (&a[i], &b[i], sizeof (float)) != 0)
                    first = i;
            }
            EXPECT_EQ (first, a.size()) << "first difference at sample " << first % (size_t) block << " of channel "
                                        << (first / (size_t) block) % 2 << " of block " << first / (2 * (size_t) block);
            EXPECT_GT (energy, 1.0);
        }
}

// The same moves in host blocks of every size: the grid's cells hold on through the calls that
// end inside them, so not one bit depends on where the blocks and the moves cut the time.
TEST (VoiceRenderKept, EveryBlockSizeGivesTheSameBits)
{
    const int length = 10000;
    auto first = vt::preparedSynth (48000.0, 1);
    const auto expected = render (*first, 1, length);
    for (const int block : { 7, 64, 511, 4096 })
    {
        auto synth = vt::preparedSynth (48000.0, block);
        const auto got = render (*synth, block, length);
        // render() lays each block out as left then right: compare sample by sample in time.
        size_t differ = 0;
        for (int t = 0; t < length && differ == 0; ++t)
            for (int ch = 0; ch < 2; ++ch)
            {
                const auto at = [t, ch] (int b) { return (size_t) (2 * (t / b) * b + ch * std::min (b, length - (t / b) * b) + t % b); };
                if (std::memcmp (&expected[at (1)], &got[at (block)], sizeof (float)) != 0)
                    differ = (size_t) t + 1;
            }
        EXPECT_EQ (differ, 0u) << "blocks of " << block << ": first difference at sample " << (int) differ - 1;
    }
}

// One voice against the plain per-sample renderer, which sets everything up from the parameters
// in every sample: a kept set-up that misses a moved parameter sounds wrong by far more than
// the renderers' rounding.
TEST (VoiceRenderKept, OneVoiceFollowsEveryMoveLikeThePerSampleRenderer)
{
    auto synth = vt::preparedSynth();
    const auto& bank = *synth->bank;
    float sources[vn::numModSources] = {};
    sources[vn::modSrc::lfo1] = 0.4f;
    sources[vn::modSrc::macro1] = 1.0f;
    vn::Params p = movingPatch();

    vn::Voice& fast = synth->voices[3];
    synth->startVoice (p, fast, 57, 0.8f, false, false);
    vn::Voice plain = fast;
    reference::Cell cell;

    // One move every other call, so each is heard on its own for a while.
    const int calls[] = { 1, 64, 511, 4096, 128, 33 };
    double errorEnergy = 0.0, energy = 0.0;
    for (int call = 0; call < 2 * (int) moves().size(); ++call)
    {
        if (call % 2 == 0)
            moves()[(size_t) call / 2].patch (p);
        sources[vn::modSrc::lfo1] = 0.4f - 0.02f * (float) call; // global sources move per call
        const int n = calls[call % 6];
        std::vector<float> l1 ((size_t) n), r1 ((size_t) n), l2 ((size_t) n), r2 ((size_t) n);
        synth->renderVoice (p, fast, bank, sources, 120.0, l1.data(), r1.data(), n);
        reference::renderVoice (*synth, p, plain, cell, bank, sources, 120.0, l2.data(), r2.data(), n);
        for (size_t i = 0; i < (size_t) n; ++i)
        {
            errorEnergy += (double) (l1[i] - l2[i]) * (l1[i] - l2[i]) + (double) (r1[i] - r2[i]) * (r1[i] - r2[i]);
            energy += (double) l2[i] * l2[i] + (double) r2[i] * r2[i];
        }
    }
    EXPECT_GT (energy, 1.0);
    EXPECT_LT (errorEnergy, 1e-8 * energy);
}
