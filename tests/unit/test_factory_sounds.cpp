// Every factory program plays: a held C4 is audible, finite and never above the limiter's ceiling.

#include "core/VindraProcessor.h"
#include "presets/Preset.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (FactorySounds, EveryProgramIsAudibleFiniteAndUnderTheCeiling)
{
    const auto& bank = vn::presets();
    ASSERT_EQ (bank.size(), 297u);

    constexpr int block = 512;
    constexpr float ceiling = 0.96605086f;
    VindraProcessor p;
    juce::AudioBuffer<float> buffer (2, block);
    float quietest = 1.0f;
    for (int program = 0; program < (int) bank.size(); ++program)
    {
        SCOPED_TRACE (bank[(size_t) program].name);
        p.applyPreset (program);
        p.prepareToPlay (48000.0, block); // every voice idle, every line cleared

        float peak = 0.0f;
        bool finite = true;
        for (int b = 0; b < 94; ++b) // about one second
        {
            juce::MidiBuffer midi;
            if (b == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
            p.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block; ++i)
                {
                    const float x = buffer.getSample (ch, i);
                    finite = finite && std::isfinite (x);
                    peak = std::max (peak, std::abs (x));
                }
        }
        EXPECT_TRUE (finite);
        EXPECT_LE (peak, ceiling + 1e-6f);
        // -50 dBFS: DC no longer reaches the output, and two FX programs ("Isig Kondensor",
        // "Dammig Fläkt 2") drew most of their level from an offset; they peak near -46 dBFS.
        EXPECT_GT (peak, 0.00316f);
        quietest = std::min (quietest, peak);

        juce::MidiBuffer stop;
        stop.addEvent (juce::MidiMessage::allSoundOff (1), 0);
        p.processBlock (buffer, stop);
    }
    RecordProperty ("quietest", std::to_string (quietest));
}
