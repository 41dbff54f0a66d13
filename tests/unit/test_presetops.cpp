/*
 * Tests how VindraProcessor applies, records and undoes programs from a bank installed through
 * ScopedBank. The numbered programs used here tie index k to the name "P k" and a_pos k/64, so one
 * value shows whether a sound is whole. Applying a program resets every parameter to its default
 * and then writes the program's valid pairs in order. Each application pushes the previous sound
 * onto an undo history capped at 24 entries and bumps presetSerial. GestureTrace records listener
 * notifications to pin that order, and one test runs applications, undos, host restores and state
 * reads on separate threads.
 */
#include "test_state_support.h"

#include <atomic>
#include <thread>

using namespace statetest;

namespace
{
/** Records the processor's parameter notifications in order. */
struct GestureTrace : juce::AudioProcessorListener
{
    struct Event
    {
        // The letter marks which listener callback fired: gesture begin, value change or gesture
        // end.
        char kind; // 'b'egin, 'c'hanged, 'e'nd
        int index;
        // Needed so whole event vectors can be compared with ==.
        bool operator== (const Event& o) const { return kind == o.kind && index == o.index; }
    };
    std::vector<Event> events;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { events.push_back ({ 'c', index }); }
    // Non-parameter changes are ignored, so only parameter notifications enter the trace.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.push_back ({ 'b', index }); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.push_back ({ 'e', index }); }
};

// Position in paramCache.ids also serves as the processor's parameter index; the gesture test's
// final loop checks that the two orders agree.
int indexOf (VindraProcessor& p, const juce::String& id) { return p.paramCache.ids.indexOf (id); }
} // namespace

TEST (PresetOps, ConstructionAppliesProgramZeroWithoutUndo)
{
    ScopedBank bank (numberedBank (3));
    VindraProcessor p;
    EXPECT_EQ (p.getCurrentProgram(), 0);
    // Construction applies program 0 once, which gives serial 1 without leaving an undo entry.
    EXPECT_EQ (p.presetSerial.load(), 1);
    EXPECT_FALSE (p.canUndo());
    EXPECT_EQ (p.getPresetName(), "P 0");
    EXPECT_EQ (p.getProgramName (0), p.getPresetName());
    EXPECT_EQ (p.getMacroLabel (0), "M1 of 0");
    EXPECT_FLOAT_EQ (plain (p, "makro2"), 0.5f);
    EXPECT_FLOAT_EQ (plain (p, "brus"), 0.0f); // not set by the program: default
}

TEST (PresetOps, EmptyBankLeavesDefaults)
{
    ScopedBank bank ({});
    VindraProcessor p;
    EXPECT_EQ (p.getNumPrograms(), 0);
    // With no programs nothing is applied: the serial stays 0, no name or label is set, and a_niva
    // keeps its 0.8 default.
    EXPECT_EQ (p.presetSerial.load(), 0);
    EXPECT_TRUE (p.getPresetName().isEmpty());
    EXPECT_TRUE (p.getMacroLabel (2).isEmpty());
    EXPECT_FLOAT_EQ (plain (p, "a_niva"), 0.8f);
    p.applyPreset (0);
    EXPECT_EQ (p.presetSerial.load(), 0);
    EXPECT_FALSE (p.canUndo());
}

TEST (PresetOps, IndicesOutsideTheBankChangeNothing)
{
    ScopedBank bank (numberedBank (5));
    VindraProcessor p;
    p.applyPreset (3);
    const SoundMark before (p);
    // 5 is one past the end of the five-program bank; negative and far-off indices must leave the
    // sound and serial untouched too.
    for (int index : { -1, 5, 297, 5000 })
    {
        p.applyPreset (index);
        EXPECT_TRUE (changedNothingSince (before, p)) << index;
    }
}

TEST (PresetOps, ThirtyApplicationsKeepTheNewest24)
{
    ScopedBank bank (numberedBank (31));
    VindraProcessor p;
    const int serial = p.presetSerial.load();
    for (int k = 1; k <= 30; ++k)
        p.applyPreset (k);
    // Applying programs 1 to 30 pushes the sounds of programs 0 to 29. The cap keeps the newest
    // 24, which are programs 6 to 29.
    ASSERT_EQ (p.undoHistory.size(), 24u);
    EXPECT_EQ (p.undoHistory.count(), 24);
    EXPECT_EQ (p.presetSerial.load(), serial + 30);

    // The oldest entry is the sound just before program 7 was applied: program 6.
    const auto& oldest = p.undoHistory[0];
    EXPECT_EQ (oldest.program, 6);
    EXPECT_EQ (oldest.name, "P 6");
    EXPECT_FLOAT_EQ ((float) (double) oldest.params.getChildWithProperty ("id", "a_pos").getProperty ("value"), 6.0f / 64.0f);
    EXPECT_EQ (p.undoHistory[23].program, 29);
}

TEST (PresetOps, ProgramValuesAndLabels)
{
    vn::Preset odd;
    odd.name = utf8 ("Udda & rå");
    // This program holds an unknown ID, out-of-range values, a non-integral choice and a repeated
    // ID, and it leaves dl_mix and makro2 unset.
    odd.values = { { "a_pos", 0.2f }, { "nope", 1.0f }, { "a_okt", 30.0f }, { "a_semi", -99.0f }, { "a_pos", 0.7f }, { "f1_typ", 4.4f } };
    odd.macroNames[0] = utf8 ("RYMD → LJUS");
    odd.macroNames[1] = " x ";
    ScopedBank bank ({ numberedProgram (0), odd });

    VindraProcessor p;
    // dl_mix is moved away from its default first, so the reset done by applyPreset can be seen.
    p.apvts.getParameter ("dl_mix")->setValueNotifyingHost (0.7f);
    p.applyPreset (1);

    EXPECT_FLOAT_EQ (plain (p, "a_pos"), 0.7f);   // a later pair wins
    EXPECT_FLOAT_EQ (plain (p, "a_okt"), 3.0f);   // clamped to the range end
    EXPECT_FLOAT_EQ (plain (p, "a_semi"), -12.0f);
    EXPECT_FLOAT_EQ (plain (p, "f1_typ"), 4.0f);  // snapped to a choice
    EXPECT_FLOAT_EQ (plain (p, "dl_mix"), 0.0f);  // not in the program: back to its default
    EXPECT_FLOAT_EQ (plain (p, "makro2"), 0.0f);  // macros are reset too
    EXPECT_EQ (p.getCurrentProgram(), 1);
    EXPECT_EQ (p.getPresetName(), utf8 ("Udda & rå"));
    EXPECT_EQ (p.getMacroLabel (0), utf8 ("RYMD → LJUS"));
    // Labels are stored as given, spaces and all; unset labels fall back to "MAKRO n".
    EXPECT_EQ (p.getMacroLabel (1), " x ");
    for (int k = 2; k < 8; ++k)
        EXPECT_EQ (p.getMacroLabel (k), "MAKRO " + juce::String (k + 1));
}

TEST (PresetOps, GestureTraceResetsAllThenWritesEachValidPairInOrder)
{
    vn::Preset prog;
    prog.name = "G";
    prog.values = { { "rv_mix", 0.3f }, { "unknown", 1.0f }, { "a_tab", 7.0f }, { "rv_mix", 0.4f }, { "makro8", 1.0f } };
    ScopedBank bank ({ numberedProgram (0), prog });
    VindraProcessor p;
    GestureTrace trace;
    p.addListener (&trace);
    p.applyPreset (1);
    p.removeListener (&trace);

    std::vector<GestureTrace::Event> expected;
    // Each parameter write is one begin, change and end triple for the same index.
    auto gesture = [&] (int i) { expected.insert (expected.end(), { { 'b', i }, { 'c', i }, { 'e', i } }); };
    // The reset touches every parameter in index order. The program's writes follow in program
    // order, so "unknown" is skipped and rv_mix's repeat is written twice.
    for (int i = 0; i < 156; ++i)
        gesture (i);
    for (auto* id : { "rv_mix", "a_tab", "rv_mix", "makro8" })
        gesture (indexOf (p, id));
    ASSERT_EQ (trace.events.size(), expected.size());
    EXPECT_TRUE (trace.events == expected);
    // Parameter indices are the canonical order.
    for (int i = 0; i < 156; ++i)
        ASSERT_EQ (dynamic_cast<juce::RangedAudioParameter*> (p.getParameters()[i])->getParameterID(), p.paramCache.ids[i]);
}

TEST (PresetOps, UndoRestoresValuesNameLabelsAndProgram)
{
    ScopedBank bank (numberedBank (4));
    VindraProcessor p;
    EXPECT_FALSE (p.undo());

    p.applyPreset (1);
    // A manual change after applying a program must be part of the snapshot that undo brings back.
    p.apvts.getParameter ("brus")->setValueNotifyingHost (0.42f);
    const auto values = allValues (p);
    const auto who = identityOf (p);
    const auto blob = stateOf (p);

    p.applyPreset (2);
    ASSERT_NE (allValues (p), values);
    const int serial = p.presetSerial.load();
    EXPECT_TRUE (p.undo());
    EXPECT_EQ (allValues (p), values);
    EXPECT_TRUE (identityOf (p) == who);
    EXPECT_EQ (stateOf (p), blob);
    EXPECT_EQ (p.presetSerial.load(), serial + 1);
    // applyPreset (1) and applyPreset (2) left two entries, and one undo leaves 1.
    EXPECT_EQ (p.undoHistory.count(), 1);

    EXPECT_TRUE (p.undo()); // back to the start-up program
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getPresetName(), "P 0");
    EXPECT_FALSE (p.canUndo());
    const auto afterAll = stateOf (p);
    const int serialAfter = p.presetSerial.load();
    // With an empty history, undo returns false and changes neither the state nor the serial.
    EXPECT_FALSE (p.undo());
    EXPECT_EQ (stateOf (p), afterAll);
    EXPECT_EQ (p.presetSerial.load(), serialAfter);
}

TEST (PresetOps, ConcurrentApplicationsUndoAndRestoresNeverTearTheSound)
{
    ScopedBank bank (numberedBank (40));
    VindraProcessor p;
    std::atomic<bool> done { false };
    // torn counts saved states whose index, name and a_pos disagree.
    std::atomic<int> torn { 0 }, snapshots { 0 };

    auto worker = [&] (int seed)
    {
        juce::Random random (seed);
        for (int i = 0; i < 300; ++i)
        {
            // About one step in four is an undo; the rest apply random programs from the
            // 40-program bank.
            if (random.nextInt (4) == 0)
                p.undo();
            else
                p.applyPreset (random.nextInt (40));
        }
    };
    // Every saved state must be one whole sound: its index, name and a_pos all agree.
    auto reader = [&]
    {
        while (! done)
        {
            const auto blob = stateOf (p);
            auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
            const int program = xml->getIntAttribute ("preset");
            const float pos = (float) xml->getChildByAttribute ("id", "a_pos")->getDoubleAttribute ("value");
            // Both sides are cast to float, so the exact compare against program/64 holds for a
            // whole sound.
            if (xml->getStringAttribute ("namn") != "P " + juce::String (program) || pos != (float) program / 64.0f)
                ++torn;
            ++snapshots;
        }
    };
    // Host restores of whole saved sounds run alongside, as from a host's state thread.
    std::vector<juce::MemoryBlock> saved;
    {
        // The saved states come from a second processor, so each restore brings in a whole
        // numbered program (5, 17 or 33).
        VindraProcessor other;
        for (int k : { 5, 17, 33 })
        {
            other.applyPreset (k);
            saved.push_back (stateOf (other));
        }
    }
    auto restorer = [&]
    {
        for (int i = 0; i < 100; ++i)
            restore (p, saved[(size_t) i % saved.size()]);
    };
    std::thread r (reader);
    std::thread a (worker, 1), b (worker, 2), c (restorer);
    a.join();
    b.join();
    c.join();
    // done is set only after every writer has joined, so the reader also sees the final state;
    // snapshots > 0 checks that it read at least once.
    done = true;
    r.join();

    EXPECT_EQ (torn.load(), 0);
    EXPECT_GT (snapshots.load(), 0);
    // However the threads interleaved, the cap still holds and the final sound is whole.
    EXPECT_LE (p.undoHistory.count(), 24);
    const int program = p.getCurrentProgram();
    EXPECT_EQ (p.getPresetName(), "P " + juce::String (program));
    EXPECT_FLOAT_EQ (plain (p, "a_pos"), (float) program / 64.0f);
}

TEST (PresetOps, FactoryBankAppliesEveryProgram)
{
    // With no factory bank there is nothing to walk.
    if (vn::presets().empty())
        GTEST_SKIP() << "factory bank not built on this branch";
    VindraProcessor p;
    EXPECT_EQ (p.getNumPrograms(), (int) vn::presets().size());
    for (int i = 0; i < p.getNumPrograms(); ++i)
    {
        p.applyPreset (i);
        ASSERT_EQ (p.getCurrentProgram(), i);
        ASSERT_EQ (p.getPresetName(), vn::presets()[(size_t) i].name);
    }
    expectAllInRange (p);
    // One application per program fills the history to its cap of 24. Undo then brings back the
    // sound before the last application, which is the second-to-last program.
    EXPECT_EQ (p.undoHistory.count(), 24);
    EXPECT_TRUE (p.undo());
    EXPECT_EQ (p.getCurrentProgram(), p.getNumPrograms() - 2);
}
