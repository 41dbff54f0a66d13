#pragma once

#include "engine/Modulation.h"

#include <climits>
#include <cmath>

// The control grid: everything the engine works out below the sample rate (the global sources,
// the step sequencer, every voice's control sub-block) is worked out at fixed sample positions
// counted from activation, never from where a host block or a MIDI event cut the time. A cut
// inside a cell only splits the sample loops; the cell's values hold on through it.
namespace vn
{
/** Host samples per grid cell: one control sub-block of the voices at the 2x rate. */
constexpr int cellHostSamples = controlBlockSize / 2;

/** A stretch of one render call's samples (at the voices' rate) over which the global sources
    hold: a grid cell, or the part of one before or after a step of the sequencer begins. */
struct ControlSegment
{
    int begin = 0;             // its first sample in the call (0 when it began in an earlier call)
    int end = INT_MAX;         // the sample after its last; may lie past the call
    bool fresh = false;        // it begins at `begin`: every voice works its values out anew there
    const float* sources = nullptr; // the 20 global source values
};

/** The control segments of one render call, in order, the first holding at sample 0. */
struct ControlTimeline
{
    const ControlSegment* segments = nullptr;
    int count = 0;
};

/** Musical time on the sample grid: how many whole lengths (a sequencer step, a synced LFO's
    cycle) lie before a sample, and where the next begins. Positions are in beats. A boundary that
    falls less than `tolerance` samples after a sample counts as on it, so that the rounding of
    positions the host and the engine work out in different ways (the host's position of each
    block's first sample, plus samples times beats per sample) never moves a boundary that falls
    on a sample. */
namespace musicalTime
{
    constexpr double tolerance = 1.0e-4; // samples

    /** floor(position / length), a boundary within the tolerance after the sample counted as passed. */
    inline double countAt (double position, double length, double beatsPerSample) noexcept
    {
        return std::floor ((position + tolerance * beatsPerSample) / length);
    }

    /** Samples from the sample at `position` to the first sample at or past boundary number
        `next` (next x length beats), at least 1; infinity when the transport stands or the
        boundary is not ahead. */
    inline double samplesUntil (double next, double position, double length, double beatsPerSample) noexcept
    {
        if (! (beatsPerSample > 0.0))
            return INFINITY;
        const double ahead = (next * length - position) / beatsPerSample;
        if (! (ahead > 0.0))
            return INFINITY;
        return std::fmax (1.0, std::ceil (ahead - tolerance));
    }
} // namespace musicalTime
} // namespace vn
