// The audio callback must not touch the heap once prepareToPlay has run. The heap calls made
// inside processBlock are counted (common/HeapCalls.h); gtest and JUCE allocate freely on every
// thread outside those stretches.

#include "common/HeapCalls.h"
#include "core/VindraProcessor.h"
#include "presets/Preset.h"
#include "test_param_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <new>

namespace
{
// Under the sanitizers the scripts still run (for their bounds and finiteness checks), uncounted.
const bool counting = heapcalls::available();

/** A prepared processor, a host-sized buffer and the block-by-block drive of it. Everything that
    allocates (buffers, MIDI lists, parameter writes, program changes) happens outside the watch. */
struct RealtimeRig
{
    static constexpr int maxBlock = 8192;

    VindraProcessor proc;
    juce::AudioBuffer<float> storage { 2, maxBlock };
    int heapUse = 0;
    bool finite = true;
    float peak = 0.0f;
    int mostVoices = 0;

    explicit RealtimeRig (double rate) { proc.prepareToPlay (rate, maxBlock); }

    void set (const char* id, float plain) { paramtest::setPlain (proc, id, plain); }

    /** One host block of n samples (0 allowed) on `channels` channels with these events. */
    void block (int n, const juce::MidiBuffer& midi, int channels = 2)
    {
        juce::AudioBuffer<float> view (storage.getArrayOfWritePointers(), channels, n);
        juce::MidiBuffer events (midi);
        {
            const long before = heapcalls::countOnThisThread();
            {
                const heapcalls::Watch watch;
                proc.processBlock (view, events);
            }
            heapUse += (int) (heapcalls::countOnThisThread() - before);
        }
        mostVoices = std::max (mostVoices, proc.synth.voiceCount.load());
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < n; ++i)
            {
                const float s = view.getSample (ch, i);
                finite = finite && std::isfinite (s);
                peak = std::max (peak, std::abs (s));
            }
    }
};

using Msg = juce::MidiMessage;

/** Keeps the optimiser from pairing up and removing an allocation and its release. */
template <typename T>
T* escape (T* p)
{
    asm volatile ("" : : "r"(p) : "memory");
    return p;
}

juce::MidiBuffer chordOn (int first, int odd)
{
    juce::MidiBuffer m;
    for (int k = 0; k < 16; ++k)
        m.addEvent (Msg::noteOn (1, first + 3 * k, (juce::uint8) (40 + 5 * k)), odd * k);
    return m;
}

juce::MidiBuffer chordOff (int first, int odd)
{
    juce::MidiBuffer m;
    for (int k = 0; k < 16; k += 2)
        m.addEvent (Msg::noteOff (1, first + 3 * k), odd * k + 1);
    return m;
}

juce::MidiBuffer controllers (int n)
{
    juce::MidiBuffer m;
    const int at = std::max (n - 1, 0);
    m.addEvent (Msg::controllerEvent (1, 64, 127), at / 7);
    m.addEvent (Msg::pitchWheel (1, 16383), at / 5);
    m.addEvent (Msg::channelPressureChange (1, 90), at / 3);
    m.addEvent (Msg::aftertouchChange (1, 60, 70), at / 2);
    m.addEvent (Msg::controllerEvent (1, 1, 100), at);
    m.addEvent (Msg::noteOff (1, 36), at);
    m.addEvent (Msg::controllerEvent (1, 64, 0), at);
    m.addEvent (Msg::programChange (1, 3), at);
    m.addEvent (Msg::pitchWheel (1, 0), at);
    return m;
}

juce::MidiBuffer allOff (int controller)
{
    juce::MidiBuffer m;
    m.addEvent (Msg::controllerEvent (1, controller, 0), 0);
    return m;
}

/** Every voice-side stage switched on: full unison in both chambers, hub, B into A, noise, drive,
    every matrix slot in use, looping envelope, per-note LFOs and all three effects. */
void everythingOn (RealtimeRig& r, int pass)
{
    for (const char* c : { "a_", "b_" })
    {
        const juce::String pre (c);
        r.set ((pre + "uni").toRawUTF8(), 7.0f);
        r.set ((pre + "niva").toRawUTF8(), 0.8f);
        r.set ((pre + "det").toRawUTF8(), 0.7f);
        r.set ((pre + "vrid").toRawUTF8(), (float) (pass % 5));
        r.set ((pre + "vridm").toRawUTF8(), 0.6f);
        r.set ((pre + "pos").toRawUTF8(), 0.37f);
        r.set ((pre + "tab").toRawUTF8(), (float) ((pass * 5) % 24));
    }
    r.set ("nav_a", 0.5f);
    r.set ("nav_b", 0.5f);
    r.set ("b_till_a", 0.4f);
    r.set ("brus", 0.3f);
    r.set ("f1_typ", (float) (pass % 9));
    r.set ("f2_typ", (float) ((pass + 4) % 9));
    r.set ("f1_res", 0.9f);
    r.set ("f2_res", 0.9f);
    r.set ("rutt", (float) (pass % 2));
    r.set ("driv_typ", (float) (pass % 5));
    r.set ("driv", 0.8f);
    r.set ("e3_loop", 1.0f);
    r.set ("lfo1_om", 1.0f);
    r.set ("lfo2_synk", 4.0f);
    r.set ("lfo1_form", (float) (pass % 7));
    r.set ("lfo2_form", 5.0f);
    for (int s = 1; s <= 16; ++s)
    {
        const juce::String pre = "m" + juce::String (s) + "_";
        r.set ((pre + "kalla").toRawUTF8(), (float) (1 + (s + pass) % 19));
        r.set ((pre + "mal").toRawUTF8(), (float) (1 + (3 * s + pass) % 26));
        r.set ((pre + "mangd").toRawUTF8(), s % 2 == 0 ? 0.5f : -0.4f);
    }
    r.set ("poly", 16.0f);
    r.set ("rostlage", 0.0f);
    r.set ("glid", pass % 2 == 0 ? 0.0f : 0.3f);
    r.set ("ch_mix", 0.5f);
    r.set ("dl_mix", 0.4f);
    r.set ("dl_tid", (float) (pass % 7));
    r.set ("rv_mix", 0.4f);
}

/** One pass of the script at the rig's rate: chord, releases, pedal, controllers, mode
    switches, a program change and the panic controllers, over blocks of every awkward length. */
void runScript (RealtimeRig& r, int pass)
{
    const juce::MidiBuffer none;
    everythingOn (r, pass);

    r.block (64, chordOn (36, 3));
    r.block (7, controllers (7));
    r.block (1, chordOff (36, 0));
    r.block (512, chordOn (37, 31));
    r.set ("a_pos", 0.91f);
    r.set ("f1_frek", 0.2f);
    r.block (8192, controllers (8192));
    r.block (0, chordOff (37, 5));
    r.block (0, none);

    r.set ("rostlage", 1.0f);
    r.block (511, chordOn (48, 17));
    r.set ("rostlage", 2.0f);
    r.block (7, chordOff (48, 1));
    r.block (64, chordOn (50, 2));
    r.block (1, allOff (123));

    r.proc.setCurrentProgram ((pass * 7 + 1) % r.proc.getNumPrograms());
    r.block (333, chordOn (40, 19));
    r.block (8192, controllers (4096));
    r.block (64, allOff (120));
    r.block (1, none);
}

TEST (Realtime, TheCounterSeesEveryKindOfHeapUse)
{
    if (! counting)
        GTEST_SKIP() << "allocation counting is off under the sanitizers";
    const long start = heapcalls::countOnThisThread();
    {
        const heapcalls::Watch watch;
        delete escape (new int (3));
        delete[] escape (new float[17]);
        std::free (escape (std::malloc (40)));
        ::operator delete (escape (::operator new (64, std::align_val_t (64))), std::align_val_t (64));
        juce::HeapBlock<float> block (100);
        escape (block.get());
        block.free();
    }
    EXPECT_EQ (heapcalls::countOnThisThread() - start, 10);

    // Nothing is counted once the watch has ended.
    const long before = heapcalls::countOnThisThread();
    delete escape (new int (4));
    EXPECT_EQ (heapcalls::countOnThisThread(), before);
}

TEST (Realtime, ProcessBlockNeverTouchesTheHeapAfterPrepare)
{
    for (const double rate : { 22050.0, 44100.0, 96000.0, 192000.0 })
    {
        RealtimeRig rig (rate);
        for (int pass = 0; pass < 9; ++pass)
            runScript (rig, pass);

        EXPECT_EQ (counting ? rig.heapUse : 0, 0) << rate << " Hz";
        EXPECT_TRUE (rig.finite) << rate << " Hz";
        EXPECT_GT (rig.peak, 0.01f) << rate << " Hz: the script should be heard";
        EXPECT_EQ (rig.mostVoices, 16) << rate << " Hz: the chord should take every voice";
    }
}

TEST (Realtime, MonoOutputAndRepeatedPrepareStayOffTheHeap)
{
    RealtimeRig rig (48000.0);
    runScript (rig, 2);
    // A host may prepare again at another rate and block size; only prepare may allocate.
    rig.proc.prepareToPlay (44100.0, 256);
    everythingOn (rig, 5);
    rig.block (256, chordOn (40, 11), 1);
    rig.block (8192, controllers (8000), 1); // longer than prepared: rendered in pieces
    rig.block (3, chordOff (40, 0), 1);

    EXPECT_EQ (counting ? rig.heapUse : 0, 0);
    EXPECT_TRUE (rig.finite);
    EXPECT_GT (rig.peak, 0.01f);
}
} // namespace

namespace
{
/** Sets every parameter to the same normalised value, or each to a random one. */
void setAll (RealtimeRig& r, float normalised, juce::Random* random)
{
    for (auto* p : r.proc.getParameters())
        p->setValueNotifyingHost (random != nullptr ? random->nextFloat() : normalised);
}

juce::MidiBuffer extremes (int n)
{
    juce::MidiBuffer m;
    m.addEvent (Msg::pitchWheel (1, 16383), 0);
    m.addEvent (Msg::controllerEvent (1, 1, 127), 0);
    m.addEvent (Msg::channelPressureChange (1, 127), 0);
    for (int note : { 0, 1, 64, 126, 127 })
        m.addEvent (Msg::noteOn (1, note, (juce::uint8) 127), note % std::max (n, 1));
    m.addEvent (Msg::pitchWheel (1, 0), n / 2);
    return m;
}
} // namespace

// Every parameter at either end of its range (every matrix slot then drives one destination as
// hard as it can) and seeded random settings: the engine stays finite and, under the
// sanitizers, inside its arrays.
TEST (Realtime, ParametersAtTheirLimitsStayFiniteAndOffTheHeap)
{
    juce::Random random (20261214);
    for (const double rate : { 22050.0, 192000.0 })
        for (int setting = 0; setting < 8; ++setting)
        {
            RealtimeRig rig (rate);
            setAll (rig, setting == 0 ? 0.0f : 1.0f, setting >= 2 ? &random : nullptr);
            rig.block (64, extremes (64));
            rig.block (8192, extremes (8192));
            rig.block (1, extremes (1));
            rig.block (4096, {});
            EXPECT_TRUE (rig.finite) << rate << " Hz, setting " << setting;
            EXPECT_EQ (counting ? rig.heapUse : 0, 0) << rate << " Hz, setting " << setting;
        }
}

namespace
{
// Coming to rest scans and clears the effect lines, and leaving it is a note: neither on the heap.
TEST (Realtime, RestAndWakingFromItStayOffTheHeap)
{
    RealtimeRig rig (48000.0);
    rig.set ("ch_mix", 0.3f);
    rig.set ("dl_mix", 0.3f);
    rig.set ("dl_aterk", 0.1f);
    rig.set ("rv_mix", 0.3f);
    rig.set ("rv_storlek", 0.2f);
    rig.block (512, chordOn (48, 0));
    juce::MidiBuffer release;
    for (int k = 0; k < 16; ++k)
        release.addEvent (Msg::noteOff (1, 48 + 3 * k), k);
    rig.block (512, release);
    const juce::MidiBuffer none;
    for (int i = 0; i < 1200 && ! rig.proc.synth.atRest(); ++i)
        rig.block (512, none);
    ASSERT_TRUE (rig.proc.synth.atRest());
    rig.block (333, none);
    rig.block (512, chordOn (50, 3));
    rig.block (512, none);

    EXPECT_FALSE (rig.proc.synth.atRest());
    EXPECT_EQ (counting ? rig.heapUse : 0, 0);
    EXPECT_TRUE (rig.finite);
}
} // namespace
