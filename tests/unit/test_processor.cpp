/*
 * Checks the processor's fixed answers to the host: names, tail, MIDI flags, program count, buses
 * and parameter state. It also checks program-name lookups outside the bank, which output layouts
 * are accepted, silence before prepareToPlay and finite output after it, and that two instances
 * keep separate parameter values.
 */
#include "core/VindraProcessor.h"
#include "presets/Preset.h"

#include <gtest/gtest.h>

TEST (Processor, PlainOverrides)
{
    VindraProcessor p;
    EXPECT_EQ (p.getName(), "VINDRA");
    // The tail must be positive infinity.
    EXPECT_TRUE (std::isinf (p.getTailLengthSeconds()) && p.getTailLengthSeconds() > 0);
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getNumPrograms(), (int) vn::presets().size());
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_TRUE (p.undoHistory.empty());
    EXPECT_FALSE (p.canUndo());
    EXPECT_EQ (p.getTotalNumInputChannels(), 0);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.apvts.state.getType().toString(), "VINDRA");
    EXPECT_EQ (p.apvts.undoManager, nullptr);
}

TEST (Processor, ProgramNamesOutsideTheBankAreEmpty)
{
    VindraProcessor p;
    for (int i : { -1, p.getNumPrograms(), 100000 })
        EXPECT_EQ (p.getProgramName (i), juce::String()) << i;
    // Renaming is ignored: program 0 keeps its bank name afterwards.
    p.changeProgramName (0, "x");
    if (p.getNumPrograms() > 0)
    {
        EXPECT_EQ (p.getProgramName (0), vn::presets()[0].name);
    }
}

TEST (Processor, BusLayouts)
{
    using Set = juce::AudioChannelSet;
    VindraProcessor p;
    struct Case { const char* what; juce::Array<Set> inputs; juce::Array<Set> outputs; bool accepted; };
    // Only a mono or stereo output is accepted, whatever the input. A 5.1, disabled or missing
    // output is refused.
    const Case cases[] = {
        { "stereo out", {}, { Set::stereo() }, true },
        { "mono out", {}, { Set::mono() }, true },
        { "stereo out with stereo in", { Set::stereo() }, { Set::stereo() }, true },
        { "mono out with 5.1 in", { Set::create5point1() }, { Set::mono() }, true },
        { "5.1 out", {}, { Set::create5point1() }, false },
        { "disabled out", {}, { Set::disabled() }, false },
        { "no output bus", { Set::stereo() }, {}, false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses = c.inputs;
        layout.outputBuses = c.outputs;
        EXPECT_EQ (p.isBusesLayoutSupported (layout), c.accepted) << c.what;
    }
}

TEST (Processor, SilentAndFiniteBeforeAndAfterPrepare)
{
    VindraProcessor p;
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10);
    // Both a note and a nonzero sample go in, yet before prepareToPlay the block must come out
    // silent.
    buffer.setSample (0, 0, 1.0f);
    p.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f);

    p.prepareToPlay (48000.0, 256);
    // Expects 64 samples of latency after preparing at 48 kHz with 256-sample blocks.
    EXPECT_EQ (p.getLatencySamples(), 64);
    p.processBlock (buffer, midi);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            EXPECT_TRUE (std::isfinite (buffer.getSample (ch, i)));
}

TEST (Processor, TwoInstancesAreIndependent)
{
    VindraProcessor a, b;
    a.apvts.getParameter ("brus")->setValueNotifyingHost (0.9f);
    EXPECT_FLOAT_EQ (a.apvts.getRawParameterValue ("brus")->load(), 0.9f);
    // After a is changed, b must still hold its default, converted from normalised to plain.
    EXPECT_FLOAT_EQ (b.apvts.getRawParameterValue ("brus")->load(), b.apvts.getParameter ("brus")->convertFrom0to1 (b.apvts.getParameter ("brus")->getDefaultValue()));
}
