#include "core/SoundAudition.h"

#include <cmath>

namespace vn::soundops
{
HeldMiddleC::HeldMiddleC (double sampleRate) : rate (sampleRate), synth (std::make_unique<Synth>()), done ((int) sampleRate) {}

void HeldMiddleC::start (const Params& params)
{
    // The engine is kept and brought back to the state of a new one: building one per render
    // would allocate and fault in its effect lines each time, which costs more than the render.
    for (auto& v : synth->voices)
        v = Voice {};
    synth->heldNotes.clear();
    synth->sustainPedal = false;
    synth->noteCounter = 0;
    synth->pitchBend = synth->modWheel = synth->pressure = 0.0f;
    synth->prepare (rate, chunk); // clears the effect lines, restarts the global LFOs and steps
    constexpr int middleC = 60;
    synth->noteOn (params, middleC, 100.0f / 127.0f);
    ppq = 0.0;
    done = 0;
}

bool HeldMiddleC::next (const Params& params)
{
    if (done >= (int) rate)
        return false;
    const juce::ScopedNoDenormals noDenormals;
    constexpr double bpm = 120.0;
    out.clear();
    synth->process (params, bpm, ppq, out, 0, chunk);
    ppq += chunk * (bpm / 60.0) / rate;
    done += chunk;
    return true;
}

float HeldMiddleC::peak (const Params& params, float enough)
{
    float loudest = 0.0f;
    start (params);
    while (loudest <= enough && next (params))
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < chunk; ++i)
            {
                const float x = out.getSample (ch, i);
                if (! std::isfinite (x))
                    return std::nanf ("");
                loudest = std::max (loudest, std::abs (x));
            }
    return loudest;
}

Audition::Audition (juce::AudioProcessorValueTreeState& parameters)
{
    const auto ids = ParamCache::canonicalIds();
    values = std::make_unique<std::atomic<float>[]> ((size_t) ids.size());
    cache.tree = &parameters;
    for (int i = 0; i < ids.size(); ++i)
        cache.rawById[ids[i]] = &values[(size_t) i];
    cache.buildIds();
}

bool Audition::heard (const Draft& sound)
{
    for (int i = 0; i < cache.ids.size(); ++i)
        values[(size_t) i] = sound.get (cache.ids[i]);
    cache.read (params);
    return note.peak (params, threshold) > threshold;
}
} // namespace vn::soundops
