#pragma once

#include "Params.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <map>
#include <vector>

namespace vn
{
/** Raw-value pointers of the 156 parameters in canonical order, so the per-block copy is one pass. */
struct ParamCache
{
    ~ParamCache();

    juce::AudioProcessorValueTreeState* tree = nullptr;
    std::map<juce::String, std::atomic<float>*> rawById;
    juce::StringArray ids;
    std::vector<std::atomic<float>*> raw;

    /** Fills ids and raw in canonical order from rawById. */
    void buildIds();

    /** Copies every raw value into p, converted to engine units. Audio thread; no locks, no allocation. */
    void read (Params& p) const;

    /** As read(), for a snapshot that only this call writes (the processor's own): converts only
        when a raw value has changed since its last refresh. Audio thread; one caller thread. */
    void refresh (Params& p);

    /** From now on refresh() reads the raw values only after the tree has moved one of them (it
        tells its listeners of every move, on the thread that made it), not in every block: the
        156 values lie in as many separate objects, so reading them cost a silent block most of
        its cache misses. Call once, after buildIds() and before the audio thread refreshes; a raw
        value stored past the tree's parameters is then not seen. */
    void followMoves();

    /** The 156 ids in canonical order, taken from the parameter layout. */
    static juce::StringArray canonicalIds();

private:
    // Range of each position, so that a non-finite host value reads as the range start and
    // an integer field never leaves its range.
    std::vector<float> rangeStart;
    std::vector<int32_t> intLow, intHigh;
    std::atomic<float> fallback { 0.0f };

    // The raw values of the last read and the snapshot they went into.
    std::vector<float> seen;
    const Params* lastTarget = nullptr;

    /** Counts the tree's moves of the values it follows; the count is raised after the value is
        stored, so a refresh that sees the new count reads the new value. */
    struct MoveCount final : juce::AudioProcessorValueTreeState::Listener
    {
        void parameterChanged (const juce::String&, float) override { moves.fetch_add (1, std::memory_order_release); }
        std::atomic<uint32_t> moves { 0 };
    };
    MoveCount moveCount;
    bool following = false;
    uint32_t movesSeen = 0;

    /** Loads every raw value into seen; true when one differs from the last read's, or p is
        another snapshot. */
    bool takeRawValues (const Params& p) noexcept;
    void convert (const float* values, Params& p) const;
};
} // namespace vn
