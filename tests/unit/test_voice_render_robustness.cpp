// The whole engine under random sounds and MIDI, looked at from inside: after every key and the
// pedal are up, each voice reaches idle within its release.

#include "common/ParamTable.h"
#include "core/VindraProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
// Converts a plain value to the parameter's 0-to-1 range and sets it. An unknown id is skipped
// without error.
void setPlain (VindraProcessor& p, const std::string& id, float plain)
{
    if (auto* param = p.apvts.getParameter (id))
        param->setValueNotifyingHost (param->convertTo0to1 (plain));
}

// Draws every listed parameter uniformly between its minimum and maximum.
void randomSound (VindraProcessor& proc, std::mt19937& rng)
{
    for (const auto& p : expected::params())
    {
        std::uniform_real_distribution<float> u (p.min, p.max);
        setPlain (proc, p.id, u (rng));
    }
}
} // namespace

TEST (VoiceRenderRobustness, EveryVoiceEndsAfterNoteOffAndRelease)
{
    // The fixed seed makes every run draw the same sounds, block sizes and notes.
    std::mt19937 rng (777);
    for (double rate : { 22050.0, 44100.0, 96000.0, 192000.0 })
        for (int round = 0; round < 6; ++round)
        {
            VindraProcessor proc;
            randomSound (proc, rng);
            // Block sizes run from 1 to 4096, which exercises partial cells and large buffers
            // alike.
            const int block = std::uniform_int_distribution<int> (1, 4096) (rng);
            proc.setRateAndBufferSizeDetails (rate, block);
            proc.prepareToPlay (rate, block);
            juce::AudioBuffer<float> buffer (2, block);
            juce::MidiBuffer midi;

            std::uniform_int_distribution<int> note (0, 127), vel (1, 127);
            // About one second of blocks is played.
            const int blocks = (int) (rate * 1.0) / block + 1;
            for (int b = 0; b < blocks; ++b)
            {
                midi.clear();
                // Notes start every third block, stop every fifth, and the pedal toggles every
                // seventh, so voices pile up and get stolen.
                if (b % 3 == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, note (rng), (juce::uint8) vel (rng)), 0);
                if (b % 5 == 4)
                    midi.addEvent (juce::MidiMessage::noteOff (1, note (rng)), 0);
                if (b % 7 == 3)
                    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, b % 2 == 0 ? 127 : 0), 0);
                proc.processBlock (buffer, midi);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < block; ++i)
                        ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));
            }

            // A short release keeps the test quick; the release length itself does not matter here.
            setPlain (proc, "amp_r", 0.05f);
            midi.clear();
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 0);
            // Pedal up and a note-off for every key leave no voice held.
            for (int n = 0; n < 128; ++n)
                midi.addEvent (juce::MidiMessage::noteOff (1, n), 0);
            proc.processBlock (buffer, midi);
            midi.clear();

            const int tailBlocks = (int) (rate * 1.0) / block + 1;
            // The tail stops early once no voice is counted as active.
            for (int b = 0; b < tailBlocks && proc.synth.voiceCount.load() > 0; ++b)
                proc.processBlock (buffer, midi);
            // One more block runs after the count reaches zero, then each voice is checked
            // directly for an idle envelope and no note.
            proc.processBlock (buffer, midi);
            EXPECT_EQ (proc.synth.voiceCount.load(), 0) << "rate " << rate << " round " << round;
            for (const auto& v : proc.synth.voices)
            {
                EXPECT_EQ (v.amp.state, vn::envState::idle);
                EXPECT_EQ (v.note, -1);
            }
        }
}
