#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// How a host block is cut up: tempo and position from the play head, and chunks that end at
// every MIDI event and are never longer than the engine was prepared for.
namespace vn
{
struct HostTime
{
    double bpm = 124.0; // 30..300
    double ppq = 0.0;   // quarter notes at the block's first sample
    bool rolling = false; // the transport plays: the position moves on through the block
};

/** Tempo, position and transport state of the block; each value falls back to its default on its
    own when the host gives none (or a non-finite one), and the tempo is clamped to 30..300. */
inline HostTime readHostTime (juce::AudioPlayHead* playHead)
{
    HostTime t;
    if (playHead != nullptr)
        if (const auto position = playHead->getPosition())
        {
            if (const auto bpm = position->getBpm(); bpm.hasValue() && std::isfinite (*bpm))
                t.bpm = *bpm;
            if (const auto ppq = position->getPpqPosition(); ppq.hasValue() && std::isfinite (*ppq))
                t.ppq = *ppq;
            t.rolling = position->getIsPlaying();
        }
    t.bpm = juce::jlimit (30.0, 300.0, t.bpm);
    return t;
}

/** Walks the block: render(start, length) for each chunk of at most maxChunk samples up to each
    event's position (clamped to 0..n), then handle(event); finally the rest of the block. */
template <typename Render, typename Handle>
void walkBlock (const juce::MidiBuffer& midi, int n, int maxChunk, Render&& render, Handle&& handle)
{
    int pos = 0;
    auto renderUpTo = [&] (int end)
    {
        while (pos < end)
        {
            const int len = juce::jmin (end - pos, maxChunk);
            render (pos, len);
            pos += len;
        }
    };
    for (const auto event : midi)
    {
        renderUpTo (juce::jlimit (0, n, event.samplePosition));
        handle (event);
    }
    renderUpTo (n);
}
} // namespace vn
