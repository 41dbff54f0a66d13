#include "engine/DspMath.h"
#include "engine/FilterLanes.h"
#include "engine/Modulation.h"
#include "engine/OscAmpEnvelope.h"
#include "engine/OscBlock.h"
#include "engine/Synth.h"
#include "engine/VoiceFrame.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>

// The voices of one chunk, per control cell: set-up and sources per voice, the filters across
// voices, then drive, amplitude envelope and output per voice (see VoiceFrame.h).
namespace vn
{
namespace
{
    using dsp::pi;
    using dsp::rampAt;

    float clamp01 (float x) noexcept { return std::clamp (x, 0.0f, 1.0f); }

    /** A chamber or the noise at or below this level is not rendered. */
    constexpr float silentLevel = 0.0005f;

    /** 1 + 0.13 sin(2.3 i) of each unison oscillator: the spread is deliberately uneven. */
    struct DetuneShape
    {
        float factor[osc::maxUnison];
        DetuneShape() noexcept
        {
            for (int i = 0; i < osc::maxUnison; ++i)
                factor[i] = 1.0f + 0.13f * std::sin (2.3f * (float) i);
        }
    };
    const DetuneShape detuneShape;

    /** Unison spread position t_i (-1 .. +1) of oscillator i of n. */
    float spreadPosition (int uni, int n, int i) noexcept
    {
        return uni <= 1 ? 0.0f : 2.0f * (float) i / (float) (n - 1) - 1.0f;
    }

    /** Band-limited level: the first whose highest harmonic stays at or below 0.45 R. */
    int tableLevel (float rate, float highestFrequency) noexcept
    {
        const float q = 0.45f * rate / highestFrequency;
        float limit = 512.0f;
        for (int k = 0; k < 9; ++k, limit *= 0.5f)
            if (q >= limit)
                return k;
        return 9;
    }

    int levelSize (int k) noexcept { return std::max (2048 >> k, 64); }

    /** Pan pairs of one chamber: they depend only on its unison count and spread. */
    const ChamberPans& chamberPans (ChamberPans& pans, const Params::Chamber& c) noexcept
    {
        if (c.uni == pans.unison && c.sprid == pans.spread)
            return pans;
        pans.unison = c.uni;
        pans.spread = c.sprid;
        const int n = std::clamp ((int) c.uni, 1, osc::maxUnison);
        const float norm = 1.0f / std::sqrt ((float) n);
        for (int i = 0; i < n; ++i)
        {
            const float theta = (0.5f * spreadPosition (c.uni, n, i) * c.sprid + 0.5f) * pi / 2.0f;
            pans.left[i] = std::cos (theta) * norm;
            pans.right[i] = std::sin (theta) * norm;
        }
        return pans;
    }

    /** What holds for every voice through the whole call: worked out once, and kept in the
        frame from call to call while the parameters it follows repeat. */
    struct ChunkConstants
    {
        float rate, glide, noiseColourCoef;
        const ChamberPans* pans[2];
        float knobHz[2]; // the filters' cutoffs before modulation
        FilterRouting routing;
        DriveShape driveShape;
        MatrixRoutes matrix;

        ChunkConstants (const Params& p, float oversampledRate, VoiceFrame& frame) noexcept
            : rate (oversampledRate),
              pans { &chamberPans (frame.pans[0], p.chamber[0]), &chamberPans (frame.pans[1], p.chamber[1]) },
              routing (p.rutt == 0 ? FilterRouting::series : FilterRouting::parallel),
              driveShape (static_cast<DriveShape> (p.driv_typ)),
              matrix (p)
        {
            if (frame.rate != rate)
            {
                frame.rate = rate;
                frame.glide = {};
                frame.noiseColour = {};
            }
            glide = frame.glide (p.glid, [this] (float g) { return glideCoefficient (g, rate); });
            for (int i = 0; i < 2; ++i)
                knobHz[i] = frame.knobHz[i] (p.filter[i].frek, cutoffKnobHz);
            noiseColourCoef = frame.noiseColour (p.brusfarg, [this] (float colour)
            {
                const float cutoff = std::min (300.0f + 18000.0f * colour * colour, 0.49f * rate);
                return 1.0f - std::exp (-2.0f * pi * cutoff / rate);
            });
        }
    };

    /** Everything of one chamber that holds for a whole sub-block; returns the chamber's level. */
    float setUpChamber (ChamberState& out, const Params::Chamber& c, int chamber, const ChamberPans& pans, float basePitchSemis,
                       const float* dst, const TableBank& bank, float rate) noexcept
    {
        const int dPos = chamber == 0 ? modDst::aPosition : modDst::bPosition;
        const int dWarp = chamber == 0 ? modDst::aWarp : modDst::bWarp;
        const int dLevel = chamber == 0 ? modDst::aLevel : modDst::bLevel;

        const float p = chamberPitch (basePitchSemis, c, chamber, dst);
        const float d = clamp01 (c.det + dst[modDst::unisonWidth]);
        const float level = clamp01 (c.niva + dst[dLevel]);
        const float position = clamp01 (c.pos + dst[dPos]);
        const float warp = clamp01 (c.vridm + dst[dWarp]);

        // The chunk-wide inputs were checked at the start of the call: unmoved inputs leave the
        // set-up as it is.
        if (p == out.tunedPitch && d == out.tunedDetune && level == out.setUpLevel && position == out.setUpPosition
            && warp == out.setUpWarp)
            return level;

        const int n = std::clamp ((int) c.uni, 1, osc::maxUnison);
        auto& b = out.block;
        b.n = n;
        if (p != out.tunedPitch || d != out.tunedDetune) // the exponentials only when the tuning moved
        {
            out.tunedPitch = p;
            out.tunedDetune = d;
            out.highest = 0.0f;
            for (int i = 0; i < n; ++i)
            {
                const float detune = d * spreadPosition (c.uni, n, i) * d * 60.0f * detuneShape.factor[i] * 0.01f;
                const float f = pitchToHz (p + detune);
                out.highest = std::max (out.highest, f);
                b.inc[i] = f / rate;
            }
        }
        if (level != out.setUpLevel)
        {
            out.setUpLevel = level;
            for (int i = 0; i < n; ++i)
            {
                out.panL[i] = pans.left[i];
                out.panR[i] = pans.right[i];
                b.gainL[i] = pans.left[i] * level;
                b.gainR[i] = pans.right[i] * level;
            }
        }
        float highest = out.highest;

        // The level is chosen for the sync-multiplied frequency of the unmodulated warp amount.
        highest = std::max (highest, 1.0f);
        if (c.vrid == osc::warpSync)
            highest *= 7.0f * c.vridm + 1.0f;
        const int k = tableLevel (rate, highest);

        const auto& table = bank.tables[std::clamp ((int) c.tab, 0, TableBank::numTables - 1)];
        const float fp = 63.0f * position;
        const int f0 = (int) fp;
        const int f1 = std::min (f0 + 1, 63);
        out.setUpPosition = position;
        out.setUpWarp = warp;
        b.frame0 = table.data.data() + table.offset[f0][k];
        b.frame1 = table.data.data() + table.offset[f1][k];
        b.frameMix = fp - (float) f0;
        b.size = levelSize (k);
        b.warpMode = c.vrid;
        b.warpAmount = warp;
        return level;
    }

    /** Filter coefficients for the sub-block, unless type, cutoff, resonance and rate all repeat. */
    void setUpFilter (FilterSetUp& memo, Filter& filter, const Params::Filter& f, float knobHz, const Voice& v,
                      float modOctaves, float modRes) noexcept
    {
        const float o = v.env2.level * f.env * 6.0f + keyTrackOctaves (v) * f.key + 5.0f * modOctaves;
        const float r = f.res + modRes;
        const auto type = static_cast<FilterType> (f.typ);
        if (o == memo.octaves && r == memo.res && knobHz == memo.knobHz && f.typ == memo.type && filter.type == type
            && filter.sampleRate == memo.rate)
            return;
        memo.octaves = o;
        memo.res = r;
        memo.knobHz = knobHz;
        memo.type = f.typ;
        memo.rate = filter.sampleRate;
        filter.set (type, knobHz * std::exp2 (o), r);
    }

    /** Stage 1: modulation and every value that holds for the cell of len samples. */
    SourceSetUp setUpVoice (VoiceWork& w, const Params& params, const ChunkConstants& chunk, const TableBank& tables,
                            const float* sources, double bpm, float pitchBend, int len) noexcept
    {
        Voice& v = *w.voice;
        VoiceCell& cell = w.cell;
        const float rate = chunk.rate;
        float src[numModSources];
        float dst[numModDestinations];
        modulateSubBlock (params, chunk.matrix, v, sources, bpm, rate, len, chunk.glide, src, dst);
        const float base = basePitch (v, pitchBend, params.bojning, dst);

        SourceSetUp s;
        s.levelA = setUpChamber (w.a, params.chamber[0], 0, *chunk.pans[0], base, dst, tables, rate);
        s.levelB = setUpChamber (w.b, params.chamber[1], 1, *chunk.pans[1], base, dst, tables, rate);
        const float ratio = std::clamp (params.nav_kvot * w.hubRatio (dst[modDst::hubRatio], [] (float d) { return std::exp2 (2.0f * d); }),
                                        0.25f, 16.0f);
        s.hubInc = ratio * w.hubPitchHz (base, pitchToHz) / rate;
        const float hubAmount = std::clamp (1.0f + dst[modDst::hubAmount], 0.0f, 2.0f);
        s.depthA = params.nav_a * params.nav_a * 2.5f * hubAmount;
        s.depthB = params.nav_b * params.nav_b * 2.5f * hubAmount;
        s.bToA = clamp01 (params.b_till_a + dst[modDst::bToA]);
        s.depthBA = 2.0f * s.bToA * s.bToA;
        s.noiseLevel = clamp01 (params.brus + dst[modDst::noise]);

        setUpFilter (w.filterSetUp[0], v.filter[0], params.filter[0], chunk.knobHz[0], v, dst[modDst::f1Cutoff], dst[modDst::f1Res]);
        setUpFilter (w.filterSetUp[1], v.filter[1], params.filter[1], chunk.knobHz[1], v, dst[modDst::f2Cutoff], dst[modDst::f2Res]);
        cell.drive = clamp01 (params.driv + dst[modDst::drive]);

        const float y = clamp01 (0.5f + 0.5f * dst[modDst::pan]);
        cell.panL = 1.414f * w.panLeft (y, [] (float x) { return std::cos (x * pi / 2.0f); });
        cell.panR = 1.414f * w.panRight (y, [] (float x) { return std::sin (x * pi / 2.0f); });
        cell.gain = (params.anslag * v.velocity + 1.0f - params.anslag) * params.niva
                    * std::clamp (1.0f + dst[modDst::volume], 0.0f, 2.0f);
        return s;
    }

    /** Starts the voice's next control cell of len samples at the current sample: stage 1, the
        phases the cell's samples are counted from, and the values gain, pan, the sources' levels
        and the phase-modulation depths ramp from. */
    void beginCell (VoiceWork& w, const Params& params, const ChunkConstants& chunk, const TableBank& tables,
                    const float* sources, double bpm, float pitchBend, int len) noexcept
    {
        Voice& v = *w.voice;
        VoiceCell& cell = w.cell;
        const bool sameNote = cell.belongsTo (v);
        if (! sameNote)
        {
            w.a.beginNote();
            w.b.beginNote();
        }
        const float lastGain = cell.gain, lastPanL = cell.panL, lastPanR = cell.panR;
        const SourceSetUp last = cell.sources;

        cell.voice = &v;
        cell.age = v.age;
        cell.length = len;
        cell.done = 0;
        std::copy (v.phaseA, v.phaseA + osc::maxUnison, cell.startA);
        std::copy (v.phaseB, v.phaseB + osc::maxUnison, cell.startB);
        cell.startHub = v.hubPhase;

        const SourceSetUp s = setUpVoice (w, params, chunk, tables, sources, bpm, pitchBend, len);
        // A note's first cell starts on its own values; later cells ramp on from the last.
        const SourceSetUp& from = sameNote ? last : s;
        cell.sources = s;
        cell.sourcesFrom = from;
        // A source is rendered while either end of its ramp is heard.
        cell.heardA = s.levelA > silentLevel || from.levelA > silentLevel;
        const bool heardB = s.levelB > silentLevel || from.levelB > silentLevel;
        cell.runB = heardB || s.bToA > 0.0f || from.bToA > 0.0f;
        cell.hubHeard = (cell.heardA && (s.depthA != 0.0f || from.depthA != 0.0f))
                        || (cell.runB && (s.depthB != 0.0f || from.depthB != 0.0f));
        if (cell.runB)
            w.b.chooseCycle (len);
        if (cell.heardA)
            w.a.chooseCycle (len);

        cell.gainFrom = sameNote ? lastGain : cell.gain;
        cell.panLFrom = sameNote ? lastPanL : cell.panL;
        cell.panRFrom = sameNote ? lastPanR : cell.panR;
    }

    /** One chamber over a piece of its cell, its level ramping from `levelFrom` to `level`, the one
        its gains hold: the oscillators at their pans alone into a scratch pair, then added at each
        sample's level. Unless the level moved, straight at the set-up's gains. */
    void renderChamber (const ChamberState& chamber, float levelFrom, float level, const double* start, const VoiceCell& cell,
                        double* phases, const float* pm, int len, float* outL, float* outR, float* sum) noexcept
    {
        const osc::Chamber& c = chamber.block;
        if (levelFrom == level)
            return osc::chamber (c, start, cell.done, phases, pm, len, outL, outR, sum);

        osc::Chamber unit = c;
        std::copy (chamber.panL, chamber.panL + osc::lanes, unit.gainL);
        std::copy (chamber.panR, chamber.panR + osc::lanes, unit.gainR);
        alignas (32) float l[osc::subBlock], r[osc::subBlock];
        std::fill (l, l + len, 0.0f);
        std::fill (r, r + len, 0.0f);
        osc::chamber (unit, start, cell.done, phases, pm, len, l, r, sum);
        for (int s = 0; s < len; ++s)
        {
            const float g = rampAt (levelFrom, level, cell.done + s, cell.length);
            outL[s] += l[s] * g;
            outR[s] += r[s] * g;
        }
    }

    /** Stage 2: hub, chamber B and chamber A into the voice's dry signal, over the next len
        samples of the cell; renderNoise adds the noise after them. Their levels and the
        phase-modulation depths ramp through the cell from the previous cell's values. */
    void renderSources (VoiceWork& w, int len) noexcept
    {
        Voice& v = *w.voice;
        const VoiceCell& cell = w.cell;
        const SourceSetUp& s = cell.sources;
        const SourceSetUp& from = cell.sourcesFrom;
        auto& a = w.a;
        auto& b = w.b;
        float* sL = w.left;
        float* sR = w.right;
        alignas (32) float hubWave[osc::subBlock], pmA[osc::subBlock], pmB[osc::subBlock], sumB[osc::subBlock];
        const auto ramped = [&cell] (float x0, float x1, int i) { return rampAt (x0, x1, cell.done + i, cell.length); };

        osc::hub (cell.startHub, cell.done, v.hubPhase, s.hubInc, len, cell.hubHeard, hubWave);
        if (! cell.hubHeard)
            std::fill (hubWave, hubWave + len, 0.0f);

        std::fill (sL, sL + len, 0.0f);
        std::fill (sR, sR + len, 0.0f);
        std::fill (sumB, sumB + len, 0.0f);

        if (cell.runB)
        {
            if (from.depthB == s.depthB)
                for (int i = 0; i < len; ++i)
                    pmB[i] = s.depthB * hubWave[i];
            else
                for (int i = 0; i < len; ++i)
                    pmB[i] = ramped (from.depthB, s.depthB, i) * hubWave[i];
            renderChamber (b, from.levelB, s.levelB, cell.startB, cell, v.phaseB, pmB, len, sL, sR, sumB);
            const auto count = (float) b.block.n;
            for (int i = 0; i < len; ++i)
                sumB[i] /= count;
        }

        if (cell.heardA)
        {
            // B -> A reads chamber B's mean of the previous sample.
            if (from.depthA == s.depthA && from.depthBA == s.depthBA)
            {
                pmA[0] = s.depthA * hubWave[0] + s.depthBA * v.lastB;
                for (int i = 1; i < len; ++i)
                    pmA[i] = s.depthA * hubWave[i] + s.depthBA * sumB[i - 1];
            }
            else
                for (int i = 0; i < len; ++i)
                    pmA[i] = ramped (from.depthA, s.depthA, i) * hubWave[i]
                             + ramped (from.depthBA, s.depthBA, i) * (i == 0 ? v.lastB : sumB[i - 1]);
            renderChamber (a, from.levelA, s.levelA, cell.startA, cell, v.phaseA, pmA, len, sL, sR, nullptr);
        }
        v.lastB = sumB[len - 1];
    }

    /** The rest of stage 2: the noise of every voice that sounds it, added after its chambers,
        all voices at once (their recursions are independent, so they run side by side). */
    void renderNoise (VoiceWork* const* voices, int count, int len) noexcept
    {
        osc::Noise states[numVoices];
        osc::NoiseVoice heard[numVoices];
        Voice* owners[numVoices];
        int n = 0;
        for (int i = 0; i < count; ++i)
        {
            VoiceWork& w = *voices[i];
            Voice& v = *w.voice;
            const VoiceCell& cell = w.cell;
            const float level = cell.sources.noiseLevel, from = cell.sourcesFrom.noiseLevel;
            if (! (level > silentLevel || from > silentLevel))
                continue;
            states[n] = { v.noiseRng, v.noiseColourState, v.noiseColourCoef, v.noiseLowState, v.noiseLowCoef };
            heard[n] = { &states[n], dsp::Ramp { from, level, cell.done, cell.length }, w.left, w.right };
            owners[n++] = &v;
        }
        if (n == 0)
            return;
        osc::noiseVoices (heard, n, len);
        for (int i = 0; i < n; ++i)
        {
            owners[i]->noiseRng = states[i].rng;
            owners[i]->noiseColourState = states[i].colourState;
            owners[i]->noiseLowState = states[i].lowState;
        }
    }

    /** Stage 3: both filters of every sounding voice, by the routing. */
    void filterVoices (VoiceFrame& frame, VoiceWork* const* voices, int count, FilterRouting routing, int len) noexcept
    {
        if (! frame.laneFilters)
        {
            for (int i = 0; i < count; ++i)
            {
                auto& w = *voices[i];
                processFilterPair (w.voice->filter[0], w.voice->filter[1], routing, w.left, w.right, len);
            }
            return;
        }

        Filter* first[numVoices];
        Filter* second[numVoices];
        float* left[numVoices];
        float* right[numVoices];
        float* left2[numVoices];
        float* right2[numVoices];
        for (int i = 0; i < count; ++i)
        {
            auto& w = *voices[i];
            first[i] = &w.voice->filter[0];
            second[i] = &w.voice->filter[1];
            left[i] = w.left;
            right[i] = w.right;
            left2[i] = w.left2;
            right2[i] = w.right2;
        }
        filterLanes::processPair (first, second, count, routing, left, right, left2, right2, len);
    }

    /** Stage 4: drive, amplitude envelope and the voice's share of the output, over the next len
        samples of the cell. False when the voice has ended: its envelope is idle at the end of the
        cell. */
    bool finishVoice (VoiceWork& w, const Params& params, DriveShape shape, float* outL, float* outR, int len) noexcept
    {
        Voice& v = *w.voice;
        VoiceCell& cell = w.cell;
        processDrive (shape, cell.drive, w.left, w.right, len);
        osc::ampEnvelope (v.amp, params.env[0], len, w.amp);

        const float gain = cell.gain, panL = cell.panL, panR = cell.panR;
        if (cell.gainFrom == gain && cell.panLFrom == panL && cell.panRFrom == panR)
        {
            for (int s = 0; s < len; ++s)
            {
                outL[s] += w.left[s] * gain * w.amp[s] * panL;
                outR[s] += w.right[s] * gain * w.amp[s] * panR;
            }
        }
        else
        {
            // What the modulation moved glides through the cell instead of stepping at its start.
            for (int s = 0; s < len; ++s)
            {
                const int m = cell.done + s;
                const float g = rampAt (cell.gainFrom, gain, m, cell.length);
                outL[s] += w.left[s] * g * w.amp[s] * rampAt (cell.panLFrom, panL, m, cell.length);
                outR[s] += w.right[s] * g * w.amp[s] * rampAt (cell.panRFrom, panR, m, cell.length);
            }
        }

        cell.done += len;
        if (cell.done < cell.length || v.amp.state != envState::idle)
            return true;
        v.note = -1;
        v.gate = false;
        return false;
    }
} // namespace

void ChamberState::forget() noexcept
{
    inputs = {};
    tunedPitch = -1.0e30f;
    tunedDetune = -1.0f;
    highest = 0.0f;
    setUpLevel = setUpPosition = setUpWarp = -1.0f;
    cycleFrame0 = cycleFrame1 = nullptr;
    cycleMix = 0.0f;
    cycleSize = 0;
}

void ChamberState::beginNote() noexcept
{
    lastFrame0 = lastFrame1 = nullptr;
    lastMix = -1.0f;
}

void ChamberState::beginCall (const ChamberInputs& now) noexcept
{
    if (! (inputs == now))
    {
        forget();
        inputs = now;
    }
}

void ChamberState::chooseCycle (int cellLength) noexcept
{
    auto& b = block;
    const bool steady = lastFrame0 == b.frame0 && lastFrame1 == b.frame1 && lastMix == b.frameMix;
    lastFrame0 = b.frame0;
    lastFrame1 = b.frame1;
    lastMix = b.frameMix;
    if (! steady && b.size >= 4 * b.n * cellLength)
    {
        b.cycle = nullptr;
        return;
    }
    if (! (cycleFrame0 == b.frame0 && cycleFrame1 == b.frame1 && cycleMix == b.frameMix && cycleSize == b.size))
    {
        osc::blendFrames (b.frame0, b.frame1, b.frameMix, b.size, cycle);
        cycleFrame0 = b.frame0;
        cycleFrame1 = b.frame1;
        cycleMix = b.frameMix;
        cycleSize = b.size;
    }
    b.cycle = cycle;
}

void VoiceWork::forget() noexcept
{
    owner = nullptr;
    ownerAge = 0;
    a.forget();
    b.forget();
    filterSetUp[0] = filterSetUp[1] = {};
}

void VoiceWork::clear() noexcept
{
    forget();
    a.beginNote();
    b.beginNote();
    cell = {};
}

void VoiceFrame::forget() noexcept
{
    for (auto& w : work)
        w.forget();
    for (auto& p : pans)
        p = {};
    knobHz[0] = knobHz[1] = {};
    glide = noiseColour = {};
    rate = 0.0f;
}

void VoiceFrame::clear() noexcept
{
    forget();
    for (auto& w : work)
        w.clear();
}

void Synth::renderVoice (const Params& params, Voice& v, const TableBank& tables, const float* sources, double bpm,
                         float* left, float* right, int numSamples) noexcept
{
    Voice* one[] = { &v };
    renderVoices (params, one, 1, tables, sources, bpm, left, right, numSamples);
}

void Synth::renderVoices (const Params& params, Voice* const* list, int count, const TableBank& tables,
                          const float* sources, double bpm, float* left, float* right, int numSamples) noexcept
{
    const ControlSegment always { 0, INT_MAX, false, sources };
    renderVoices (params, list, count, tables, ControlTimeline { &always, 1 }, bpm, left, right, numSamples);
}

void Synth::renderVoices (const Params& params, Voice* const* list, int count, const TableBank& tables,
                          const ControlTimeline& timeline, double bpm, float* left, float* right, int numSamples) noexcept
{
    count = std::min (count, numVoices);
    if (numSamples <= 0 || count <= 0 || frame == nullptr || timeline.count <= 0)
        return;

    if (! frame->keepSetUp)
        frame->forget();
    const ChunkConstants chunk (params, oversampledRate, *frame);

    // Each voice of the engine has its own place, so what it keeps from call to call stays its
    // own while others start and end; voices from elsewhere take places in list order.
    const std::less_equal<const Voice*> atOrBefore;
    bool own = true;
    for (int i = 0; i < count; ++i)
        own = own && atOrBefore (voices, list[i]) && atOrBefore (list[i], voices + numVoices - 1);

    auto inputsOf = [&] (const Params::Chamber& c)
    { return ChamberInputs { c.uni, c.tab, c.vrid, c.sprid, c.vridm, chunk.rate, &tables }; };
    const ChamberInputs inputsA = inputsOf (params.chamber[0]), inputsB = inputsOf (params.chamber[1]);

    VoiceWork* work[numVoices];
    VoiceWork* sounding[numVoices];
    for (int i = 0; i < count; ++i)
    {
        Voice* v = list[i];
        auto& w = frame->work[own ? (int) (v - voices) : i];
        if (w.owner != v || w.ownerAge != v->age)
        {
            w.forget();
            w.owner = v;
            w.ownerAge = v->age;
        }
        w.voice = v;
        w.sounding = true;
        w.a.beginCall (inputsA);
        w.b.beginCall (inputsB);
        v->noiseColourCoef = chunk.noiseColourCoef;
        work[i] = &w;
    }

    // Each voice works its cell out where its last one ended or where a segment begins; the
    // voices then render together up to the nearest end of a cell or of a segment.
    int current = 0;
    for (int offset = 0; offset < numSamples;)
    {
        while (current + 1 < timeline.count && timeline.segments[current + 1].begin <= offset)
            ++current;
        const ControlSegment& now = timeline.segments[current];
        const bool everyVoiceAnew = now.fresh && now.begin == offset;
        const int segmentLeft = std::max (1, now.end - offset);
        int len = (current + 1 < timeline.count ? std::min (numSamples, timeline.segments[current + 1].begin) : numSamples) - offset;

        int n = 0;
        for (int i = 0; i < count; ++i)
        {
            auto& w = *work[i];
            if (! w.sounding)
                continue;
            if (everyVoiceAnew || ! w.cell.inProgress (*w.voice))
                beginCell (w, params, chunk, tables, now.sources, bpm, pitchBend, std::min (osc::subBlock, segmentLeft));
            len = std::min (len, w.cell.length - w.cell.done);
            sounding[n++] = &w;
        }
        if (n == 0)
            return;

        for (int i = 0; i < n; ++i)
            renderSources (*sounding[i], len);
        renderNoise (sounding, n, len);

        filterVoices (*frame, sounding, n, chunk.routing, len);

        for (int i = 0; i < n; ++i)
            sounding[i]->sounding = finishVoice (*sounding[i], params, chunk.driveShape, left + offset, right + offset, len);
        offset += len;
    }
}
} // namespace vn
