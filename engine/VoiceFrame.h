#pragma once

#include "core/Params.h"
#include "engine/OscBlock.h"
#include "engine/Voice.h"

#include <cmath>
#include <cstdint>
#include <limits>

// The render frame of the sounding voices, per control cell (32 samples on the grid, see
// ControlGrid.h; a note starting inside one has a shorter first cell):
//   1. set-up    per voice, at the cell's first sample: modulation, pitches, chambers, hub, filter
//                coefficients, drive, pan, gain
//   2. sources   per voice: hub wave, chamber B, chamber A, then the noise of all voices side by
//                side -> the voice's dry stereo signal; their levels and the phase-modulation
//                depths ramp from the previous cell's values
//   3. filters   across voices: the filters of all voices side by side in vector lanes
//   4. drive, amplitude envelope and output   per voice, added into the chunk in voice order;
//                gain and pan ramp likewise
// Steps 2 to 4 run over pieces of a cell: a render call may end inside one, and the next call
// goes on with the set-up of step 1. Each voice sees the same operations in the same order as
// when it is rendered alone, so the output depends neither on how many voices share the frame
// nor on where calls begin.
namespace vn
{
struct TableBank;

/** The last argument of a costly pure function and its value: the call repeats only when the
    argument moved (most control values hold still for many sub-blocks). */
struct Remembered
{
    float argument = std::numeric_limits<float>::quiet_NaN();
    float value = 0.0f;

    template <typename Function>
    float operator() (float x, Function f) noexcept
    {
        if (! (x == argument))
        {
            argument = x;
            value = f (x);
        }
        return value;
    }
};

/** The chunk-wide inputs a chamber's set-up depends on besides its per-sub-block values: the
    set-up kept from earlier calls holds only while all of them repeat. */
struct ChamberInputs
{
    int32_t unison = -1, table = -1, warpMode = -1;
    float spread = 0.0f, warpAmount = 0.0f, rate = 0.0f;
    const TableBank* bank = nullptr;

    bool operator== (const ChamberInputs& o) const noexcept
    {
        return unison == o.unison && table == o.table && warpMode == o.warpMode && spread == o.spread
               && warpAmount == o.warpAmount && rate == o.rate && bank == o.bank;
    }
};

/** One chamber of one voice: its set-up for the cell in progress, kept from call to call while its
    inputs repeat. */
struct ChamberState
{
    osc::Chamber block;
    float panL[osc::lanes] = {}, panR[osc::lanes] = {}; // block's gains without the level, for a level that ramps
    ChamberInputs inputs; // what the values below were worked out for
    float tunedPitch = -1.0e30f, tunedDetune = -1.0f, highest = 0.0f; // tuning of block.inc
    float setUpLevel = -1.0f, setUpPosition = -1.0f, setUpWarp = -1.0f; // inputs of the rest

    // The two frames blended into one guarded cycle. The blend is a pure function of the frames
    // and the mix, so its contents are kept while they hold; whether a cell reads it (reading
    // the blend rounds differently from reading both frames) follows the frames of the note's
    // cells alone, never where calls begin or what was kept.
    alignas (32) float cycle[2048 + 1];
    const float* cycleFrame0 = nullptr;
    const float* cycleFrame1 = nullptr;
    float cycleMix = 0.0f;
    int32_t cycleSize = 0;
    const float* lastFrame0 = nullptr; // the frames of the note's previous cell
    const float* lastFrame1 = nullptr;
    float lastMix = -1.0f;

    /** Forgets the set-up and the blend: another voice, a new note, new rate or tables. */
    void forget() noexcept;

    /** Forgets the frames of the previous cell as well: a new note. */
    void beginNote() noexcept;

    /** The start of a call: forgets the set-up when a chunk-wide input moved. */
    void beginCall (const ChamberInputs& now) noexcept;

    /** Reads from the blended cycle when it is worth making: when the frames held still since
        the note's previous cell (it will be reused) or when blending costs less than the second
        frame's reads would in this cell of `cellLength` samples. */
    void chooseCycle (int cellLength) noexcept;
};

/** Sets one voice filter up for a sub-block. The coefficients follow only from type, cutoff,
    resonance and rate, so a sub-block that repeats all of them keeps the previous ones. */
struct FilterSetUp
{
    float octaves = std::numeric_limits<float>::quiet_NaN(), res = 0.0f, knobHz = 0.0f, rate = 0.0f;
    int type = -1;
};

/** The hub, the phase modulation and the levels of the sources in one control cell. */
struct SourceSetUp
{
    float hubInc = 0.0f, depthA = 0.0f, depthB = 0.0f, bToA = 0.0f, depthBA = 0.0f, noiseLevel = 0.0f;
    float levelA = 0.0f, levelB = 0.0f;
};

/** A voice's control cell in progress: worked out at its first sample, held to its last through
    every call it is rendered in. Not a cache: forgetting the kept set-up leaves it alone. */
struct VoiceCell
{
    const Voice* voice = nullptr; // the voice and note it belongs to
    uint64_t age = 0;
    int length = 0, done = 0;     // its samples, and those rendered
    double startA[osc::maxUnison] = {}, startB[osc::maxUnison] = {}, startHub = 0.0; // phases at its first sample
    SourceSetUp sources;     // the values the cell ends on: the levels and depths ramp to them
    SourceSetUp sourcesFrom; // from these (the previous cell's)
    bool runB = false, hubHeard = false, heardA = false;
    float drive = 0.0f;
    float gain = 0.0f, panL = 0.0f, panR = 0.0f;             // the values the cell ends on
    float gainFrom = 0.0f, panLFrom = 0.0f, panRFrom = 0.0f; // and starts from (the previous cell's)

    bool belongsTo (const Voice& v) const noexcept { return voice == &v && age == v.age; }
    bool inProgress (const Voice& v) const noexcept { return belongsTo (v) && done < length; }
};

/** One voice's place in the frame. */
struct VoiceWork
{
    Voice* voice = nullptr;
    bool sounding = false;

    // The voice and note the kept set-up below belongs to.
    const Voice* owner = nullptr;
    uint64_t ownerAge = 0;

    ChamberState a, b;
    FilterSetUp filterSetUp[2];

    // Values of pure functions, kept across chunks.
    Remembered panLeft, panRight, hubRatio, hubPitchHz;

    VoiceCell cell;

    // The piece of the cell being rendered.
    alignas (32) float left[osc::subBlock];
    alignas (32) float right[osc::subBlock];
    alignas (32) float left2[osc::subBlock];  // filter 2's input when the filters run in parallel
    alignas (32) float right2[osc::subBlock];
    alignas (32) float amp[osc::subBlock];

    /** Drops the kept set-up of both chambers and both filters. */
    void forget() noexcept;

    /** Drops the cell in progress as well (prepare: new rate, every voice idle). */
    void clear() noexcept;
};

/** Pan pairs of one chamber's unison oscillators, kept while its unison count and spread repeat. */
struct ChamberPans
{
    float left[osc::maxUnison] = {}, right[osc::maxUnison] = {};
    int32_t unison = -1;
    float spread = std::numeric_limits<float>::quiet_NaN();
};

/** The work of every voice the engine can sound at once, built once by Synth::prepare. */
struct VoiceFrame
{
    VoiceWork work[numVoices];

    /** False runs each voice's two filters alone through Filter::process instead of across
        voices: the same output, kept to measure and to test the lanes against. */
    bool laneFilters = true;

    /** False works every set-up out afresh in each call, as if no call came before: the same
        output, kept to test what is kept from call to call against. */
    bool keepSetUp = true;

    // Values that hold for every voice of a call, kept while their parameters repeat.
    ChamberPans pans[2];
    Remembered knobHz[2];   // the filters' cutoffs before modulation, from "frekvens"
    Remembered glide;       // the glide coefficient of "glid"
    Remembered noiseColour; // the noise colour coefficient of "brusfarg"
    float rate = 0.0f;      // the oversampled rate the two above belong to

    /** Drops every set-up kept between calls. */
    void forget() noexcept;

    /** Drops the kept set-up and every voice's cell in progress (prepare: new rate, new filters). */
    void clear() noexcept;

    /** True while `v`, the engine's voice number `index`, is inside a control cell it has not
        finished: it is rendered on to the cell's end even after its amplitude envelope ended. */
    bool cellInProgress (const Voice& v, int index) const noexcept { return work[index].cell.inProgress (v); }
};
} // namespace vn
