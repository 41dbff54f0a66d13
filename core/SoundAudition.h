#pragma once

#include "core/ParamCache.h"
#include "core/Params.h"
#include "core/SoundOps.h"
#include "engine/Synth.h"

#include <atomic>
#include <memory>

// Listening to a sound before it is kept: a held middle C through the real engine (voices,
// oversampler, effects and limiter), on the calling thread with an engine of its own.
namespace vn::soundops
{
/** One held middle C (velocity 100, 120 BPM), chunk by chunk, each time from the state of a new
    engine. */
class HeldMiddleC
{
public:
    /** The lowest rate the engine supports: the cheapest render that still runs every stage. */
    static constexpr double reducedRate = 22050.0;
    static constexpr int chunk = 512;

    explicit HeldMiddleC (double sampleRate = reducedRate);

    /** Starts the note from the state of a new engine, so nothing of an earlier render carries
        over. */
    void start (const Params& params);

    /** Renders the next chunk into output(); false once a second has been rendered. */
    bool next (const Params& params);

    const juce::AudioBuffer<float>& output() const noexcept { return out; }

    /** Peak within the first second, stopping at the first sample above `enough`; NaN when a
        sample is not finite. */
    float peak (const Params& params, float enough);

private:
    double rate;
    std::unique_ptr<Synth> synth; // holds the shared wavetables between renders
    juce::AudioBuffer<float> out { 2, chunk };
    double ppq = 0.0;
    int done = 0; // samples rendered since start(); a whole second until the first start
};

/** Whether a drafted sound is heard: its held middle C peaks above `threshold` within a second. */
class Audition
{
public:
    /** A rate hosts run at. At the lowest rates a table rich in high partials (KAOS through a
        warp) can alias down into a narrow band-pass and sound 20 dB louder than it will. */
    static constexpr double rate = 48000.0;

    /** -34 dBFS, 6 dB above the -40 dBFS every operation promises: at another rate the quietest
        sounds (noise, modulated effects, slow attacks) peak a few dB apart. */
    static constexpr float threshold = 0.02f;

    explicit Audition (juce::AudioProcessorValueTreeState& parameters);

    bool heard (const Draft& sound);

private:
    std::unique_ptr<std::atomic<float>[]> values; // the draft's plain values, as the cache reads them
    ParamCache cache;
    Params params;
    HeldMiddleC note { rate };
};
} // namespace vn::soundops
