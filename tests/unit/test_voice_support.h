#pragma once

#include "engine/Synth.h"
#include "engine/TableBank.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

// Shared helpers of the engine tests: a prepared engine, MIDI bytes, and chunk rendering.
namespace vt
{
/** Suite fixture that holds the shared bank while its tests run, so every prepare of the suite
    reuses one bank; it is released afterwards (other suites test the bank's release). */
struct WithBank : ::testing::Test
{
    static std::shared_ptr<const vn::TableBank>& held()
    {
        static std::shared_ptr<const vn::TableBank> bank;
        return bank;
    }
    static void SetUpTestSuite() { held() = vn::TableBank::get(); }
    static void TearDownTestSuite() { held().reset(); }
};

inline std::unique_ptr<vn::Synth> preparedSynth (double rate = 48000.0, int maxChunk = 512)
{
    auto s = std::make_unique<vn::Synth>();
    s->prepare (rate, maxChunk);
    return s;
}

/** Snapshot with short envelopes, so released voices end within a few milliseconds. */
inline vn::Params quickParams()
{
    vn::Params p;
    for (auto& e : p.env)
    {
        e.a = 0.001f;
        e.d = 0.01f;
        e.s = 0.7f;
        e.r = 0.005f;
    }
    return p;
}

inline void send (vn::Synth& s, const vn::Params& p, std::initializer_list<int> bytes)
{
    std::vector<uint8_t> data;
    for (int b : bytes)
        data.push_back ((uint8_t) b);
    s.handleMidi (p, data.data(), (int) data.size());
}

inline void noteOn (vn::Synth& s, const vn::Params& p, int note, int velocity = 100) { send (s, p, { 0x90, note, velocity }); }
inline void noteOff (vn::Synth& s, const vn::Params& p, int note) { send (s, p, { 0x80, note, 0 }); }
inline void pedal (vn::Synth& s, const vn::Params& p, bool down) { send (s, p, { 0xB0, 64, down ? 127 : 0 }); }

/** Renders `seconds` of audio in chunks of `chunk` host samples. */
inline void run (vn::Synth& s, const vn::Params& p, double seconds, int chunk = 256)
{
    juce::AudioBuffer<float> out (2, chunk);
    const int total = (int) (seconds * s.sampleRate);
    for (int done = 0; done < total; done += chunk)
        s.process (p, 120.0, 0.0, out, 0, chunk);
}

/** Index of the voice started last (the one whose age is the note counter), or -1. */
inline int lastStarted (const vn::Synth& s)
{
    for (int i = 0; i < vn::numVoices; ++i)
        if (s.voices[i].age == s.noteCounter && s.noteCounter > 0)
            return i;
    return -1;
}
} // namespace vt
