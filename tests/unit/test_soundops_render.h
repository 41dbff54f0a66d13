#pragma once

// A reduced render for the sound-operation tests that still goes through the real engine:
// vn::Synth with its voices, oversampler and effect chain at the lowest supported rate, one
// held middle C for at most a second.

#include "engine/Synth.h"

#include <cmath>

namespace soundtest
{
/** One held middle C (velocity 100) at 22.05 kHz and 120 BPM, chunk by chunk. */
struct HeldMiddleC
{
    static constexpr double rate = 22050.0;
    static constexpr int chunk = 512;

    vn::Synth synth;
    juce::AudioBuffer<float> out { 2, chunk };
    double ppq = 0.0;
    int done = 0;

    /** Starts from the state of a new engine, so nothing of an earlier render carries over (one
        engine is kept: it holds the shared wavetable bank alive between renders). */
    void start (const vn::Params& params)
    {
        for (auto& v : synth.voices)
            v = vn::Voice {};
        synth.heldNotes.clear();
        synth.noteCounter = 0;
        for (int i = 0; i < 2; ++i)
            synth.globalLfoPrevPhase[i] = synth.globalLfoValue[i] = synth.globalLfoPrev[i] = 0.0f;
        synth.globalLfoRng[0] = 11;
        synth.globalLfoRng[1] = 22;
        synth.prepare (rate, chunk); // idle voices, cleared lines, LFO phases and steps at their start
        synth.noteOn (params, 60, 100.0f / 127.0f);
        ppq = 0.0;
        done = 0;
    }

    /** Renders the next chunk into `out`; false once a second has been rendered. */
    bool next (const vn::Params& params)
    {
        if (done >= (int) rate)
            return false;
        out.clear();
        synth.process (params, 120.0, ppq, out, 0, chunk);
        ppq += chunk * 2.0 / rate;
        done += chunk;
        return true;
    }
};

/** Peak of a held middle C within one second, stopping at the first sample above `enough`;
    NaN when a sample is not finite. */
inline float heldMiddleCPeak (const vn::Params& params, HeldMiddleC& note, float enough)
{
    float peak = 0.0f;
    note.start (params);
    while (peak <= enough && note.next (params))
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < HeldMiddleC::chunk; ++i)
            {
                const float x = note.out.getSample (ch, i);
                if (! std::isfinite (x))
                    return std::nanf ("");
                peak = std::max (peak, std::abs (x));
            }
    return peak;
}
} // namespace soundtest
