/*
 * Renders one voice sample by sample. renderVoice opens a 32-sample cell whenever the previous one
 * is used up. It runs the modulation code once per cell, and setUp turns each chamber's parameters
 * into per-oscillator increments, pan gains, a table level and frame pointers. Each sample
 * advances the hub sine, then ticks chamber B before chamber A, so A can be modulated by B. It
 * adds coloured noise, runs the two filters and the drive, and mixes into the output. Cell carries
 * these values across calls, together with the earlier values its ramps start from.
 */
#pragma once

// The voice renderer written the plain way: one sample at a time, one oscillator at a time,
// every formula evaluated where it is used. The unit tests hold the optimised renderer against
// it and the benchmark measures how much the restructuring gains.

#include "engine/Modulation.h"
#include "engine/Synth.h"

#include <algorithm>
#include <cmath>

namespace reference
{
// Bends a phase in [0,1) by mode and amount a; any mode other than 1 to 4 returns the phase
// unchanged.
inline float warp (int mode, float ph, float a)
{
    switch (mode)
    {
        case 1:
        {
            // The breakpoint b moves from 0.5 at a = 0 to 0.02 at a = 1, and phases below b fill
            // the first half of the output; with b = 0.25, ph = 0.125 maps to 0.25.
            const float b = 0.5f - 0.48f * a;
            return ph < b ? 0.5f * ph / b : 0.5f + 0.5f * (ph - b) / (1.0f - b);
        }
        case 2:
        {
            const float m = ph < 0.5f ? 2.0f * ph : 2.0f - 2.0f * ph;
            // This blends the phase toward a triangle folded at the middle; at a = 1, ph = 0.75
            // gives 0.4995.
            return ph + (0.999f * m - ph) * a;
        }
        case 3:
        {
            // The phase is multiplied by 1 to 8 cycles and wrapped; at a = 1, ph = 0.3 becomes 2.4
            // and then 0.4.
            const float u = ph * (7.0f * a + 1.0f);
            return u - std::floor (u);
        }
        case 4:
        {
            // The step count q is 1024 at a = 0 and 2 at a = 1, so at full amount ph = 0.6 snaps
            // to 0.5.
            const float q = std::pow (2.0f, (1.0f - a) * 9.0f + 1.0f);
            return std::floor (ph * q) / q;
        }
        default: return ph;
    }
}

// Per-cell state of one chamber: n oscillators (1 to 7) with their phase increments and left/right
// gains, the table data with its per-frame, per-level offsets, the level k, and the clamped
// position, warp amount and level.
struct Chamber
{
    int n = 1;
    float inc[7] = {}, gl[7] = {}, gr[7] = {};
    const float* data = nullptr;
    const int (*offset)[10] = nullptr;
    int k = 0, mode = 0;
    float pos = 0, amount = 0, level = 0;
};

// Builds a chamber's state from its parameters and the modulation destinations dst, at pitch base
// and sample rate rate.
inline Chamber setUp (const vn::Params::Chamber& c, int ch, float base, const float* dst, const vn::TableBank& bank, float rate)
{
    Chamber out;
    const float p = vn::chamberPitch (base, c, ch, dst);
    out.n = std::clamp ((int) c.uni, 1, 7);
    const float d = std::clamp (c.det + dst[22], 0.0f, 1.0f);
    float highest = 0.0f;
    for (int i = 0; i < out.n; ++i)
    {
        // t spreads the oscillators evenly from -1 to +1; a single oscillator sits at 0.
        const float t = c.uni <= 1 ? 0.0f : 2.0f * (float) i / (float) (out.n - 1) - 1.0f;
        // Detune is in semitones and grows with d squared, so full detune reaches about ±0.6. The
        // sin term makes the spacing uneven.
        const float det = d * t * d * 60.0f * (1.0f + 0.13f * std::sin (2.3f * (float) i)) * 0.01f;
        const float f = 440.0f * std::pow (2.0f, (p + det - 69.0f) / 12.0f);
        highest = std::max (highest, f);
        out.inc[i] = f / rate;
        // These are equal-power pan angles between 0 and pi/2, widened by spread. Dividing by
        // sqrt(n) keeps the summed power steady as voices are added.
        const float theta = (0.5f * t * c.sprid + 0.5f) * 3.14159265f / 2.0f;
        out.gl[i] = std::cos (theta) / std::sqrt ((float) out.n);
        out.gr[i] = std::sin (theta) / std::sqrt ((float) out.n);
    }
    float fmax = std::max (highest, 1.0f);
    if (c.vrid == 3)
        fmax *= 7.0f * c.vridm + 1.0f;
    // q is the number of samples per cycle that the highest oscillator allows below 0.45 of the
    // rate; sync mode multiplies that frequency by up to 8.
    const float q = 0.45f * rate / fmax;
    out.k = 9;
    // This picks the first level whose size 512 >> k fits under q. At 48 kHz and 440 Hz, q is
    // about 49.1, so k = 4. If no level fits, k stays 9.
    for (int k = 0; k < 9; ++k)
        if (q >= (float) (512 >> k))
        {
            out.k = k;
            break;
        }
    const auto& table = bank.tables[std::clamp ((int) c.tab, 0, 23)];
    out.data = table.data.data();
    out.offset = table.offset;
    // Chamber 0 adds destinations 1, 3 and 4 to position, level and warp amount, and chamber 1
    // adds 5, 7 and 8. Each result is clamped to [0,1].
    out.pos = std::clamp (c.pos + dst[ch == 0 ? 1 : 5], 0.0f, 1.0f);
    out.amount = std::clamp (c.vridm + dst[ch == 0 ? 4 : 8], 0.0f, 1.0f);
    out.level = std::clamp (c.niva + dst[ch == 0 ? 3 : 7], 0.0f, 1.0f);
    out.mode = c.vrid;
    return out;
}

// Reads the table at phase w, interpolating between neighbouring samples and between the two
// frames around pos out of 64.
inline float read (const Chamber& c, float w)
{
    const float fp = 63.0f * c.pos;
    const int f0 = (int) fp, f1 = std::min (f0 + 1, 63);
    const float ff = fp - (float) f0;
    // Level k holds 2048 >> k samples, never fewer than 64. Every size is a power of two, which
    // the mask wrap below relies on.
    const int size = std::max (2048 >> c.k, 64);
    const float xx = w * (float) size;
    int i0 = (int) xx;
    const float fx = xx - (float) i0;
    i0 &= size - 1;
    const int i1 = (i0 + 1) & (size - 1);
    const float* s0 = c.data + c.offset[f0][c.k];
    const float* s1 = c.data + c.offset[f1][c.k];
    const float a = s0[i0] + (s0[i1] - s0[i0]) * fx;
    const float b = s1[i0] + (s1[i1] - s1[i0]) * fx;
    return a + (b - a) * ff;
}

/** One chamber for one sample at `level`; returns the unscaled sum of its oscillators. */
inline float tick (const Chamber& c, float level, double* phases, float pm1, float pm2, float& sl, float& sr)
{
    float sum = 0.0f;
    for (int i = 0; i < c.n; ++i)
    {
        // Phases are kept in double and wrapped every sample, so long notes do not lose precision.
        phases[i] += (double) c.inc[i];
        phases[i] -= std::floor (phases[i]);
        float w = warp (c.mode, (float) phases[i], c.amount);
        // The phase modulation is added after the warp, and the sum is wrapped back into [0,1).
        w = w + pm1 + pm2;
        w = w - std::floor (w);
        const float v = read (c, w);
        sl += v * c.gl[i] * level;
        sr += v * c.gr[i] * level;
        sum += v;
    }
    return sum;
}

/** A voice's control cell in progress: what its first sample worked out, held to its last
    through every call. A new note starts with a new Cell. */
struct Cell
{
    // Both counters start at 0, so the first sample of a new Cell opens a cell at once.
    int length = 0, done = 0;
    bool started = false; // a cell of the note ran before: gains, pan and depths ramp on from its values
    Chamber a, b;
    float hubInc = 0, depthA = 0, depthB = 0, x = 0, depthBA = 0, noiseLevel = 0, drive = 0;
    float gain = 0, panL = 0, panR = 0, gainFrom = 0, panLFrom = 0, panRFrom = 0;
    // These are the previous cell's values that this cell's ramps start from.
    float levelAFrom = 0, levelBFrom = 0, depthAFrom = 0, depthBFrom = 0, xFrom = 0, depthBAFrom = 0, noiseFrom = 0;
};

/** Renders numSamples samples of the voice in cells of 32 samples counted from its first, each
    cell's values worked out at its first sample with the sources of the call it begins in. */
inline void renderVoice (const vn::Synth& synth, const vn::Params& params, vn::Voice& v, Cell& cell, const vn::TableBank& bank,
                         const float* sources, double bpm, float* left, float* right, int numSamples)
{
    // An empty request leaves the voice and outputs untouched.
    if (numSamples <= 0)
        return;
    const float rate = synth.oversampledRate;
    const float pi = 3.14159265f;
    const float glide = vn::glideCoefficient (params.glid, rate);
    const float fc = std::min (300.0f + 18000.0f * params.brusfarg * params.brusfarg, 0.49f * rate);
    // This is a one-pole coefficient for the noise colour. Its cutoff runs from 300 Hz to 18300 Hz
    // and is capped at 0.49 of the rate.
    v.noiseColourCoef = 1.0f - std::exp (-2.0f * pi * fc / rate);
    float src[20], dst[27];

    for (int s = 0; s < numSamples; ++s)
    {
        if (cell.done == cell.length)
        {
            cell.length = 32;
            cell.done = 0;
            // The copy keeps the previous cell's values before they are overwritten, so the ramp
            // starts can be taken from it.
            const Cell last = cell;
            vn::modulateSubBlock (params, v, sources, bpm, rate, cell.length, glide, src, dst);
            const float base = vn::basePitch (v, synth.pitchBend, params.bojning, dst);
            cell.a = setUp (params.chamber[0], 0, base, dst, bank, rate);
            cell.b = setUp (params.chamber[1], 1, base, dst, bank, rate);
            const float f0 = 440.0f * std::pow (2.0f, (base - 69.0f) / 12.0f);
            const float ratio = std::clamp (params.nav_kvot * std::pow (2.0f, 2.0f * dst[10]), 0.25f, 16.0f);
            cell.hubInc = ratio * f0 / rate;
            const float m = std::clamp (1.0f + dst[9], 0.0f, 2.0f);
            // Depths follow the square of their knobs, and destination 9 scales them from 0 to 2
            // times.
            cell.depthA = params.nav_a * params.nav_a * 2.5f * m;
            cell.depthB = params.nav_b * params.nav_b * 2.5f * m;
            cell.x = std::clamp (params.b_till_a + dst[11], 0.0f, 1.0f);
            cell.depthBA = 2.0f * cell.x * cell.x;
            cell.noiseLevel = std::clamp (params.brus + dst[12], 0.0f, 1.0f);
            for (int fi = 0; fi < 2; ++fi)
            {
                const auto& f = params.filter[fi];
                // The base cutoff runs from 20 Hz to 20 kHz. Envelope 2 adds up to 6 octaves, key
                // tracking counts octaves from note 60, and each destination unit adds 5 octaves.
                const float cutoff = 20.0f * std::pow (1000.0f, f.frek)
                                     * std::pow (2.0f, v.env2.level * f.env * 6.0f + (v.pitch - 60.0f) / 12.0f * f.key + 5.0f * dst[13 + 2 * fi]);
                v.filter[fi].set ((vn::FilterType) f.typ, cutoff, f.res + dst[14 + 2 * fi]);
            }
            cell.drive = std::clamp (params.driv + dst[17], 0.0f, 1.0f);
            const float y = std::clamp (0.5f + 0.5f * dst[18], 0.0f, 1.0f);
            // This is equal-power panning scaled by 1.414, so the centre (y = 0.5) gives about 1
            // on each side.
            const float panL = 1.414f * std::cos (y * pi / 2.0f), panR = 1.414f * std::sin (y * pi / 2.0f);
            // anslag blends the gain between full velocity response (1) and none (0).
            const float gain = (params.anslag * v.velocity + 1.0f - params.anslag) * params.niva * std::clamp (1.0f + dst[19], 0.0f, 2.0f);
            // On a note's first cell, each ramp starts from its own target, so nothing slides in
            // from zero.
            const auto from = [&last] (float previous, float now) { return last.started ? previous : now; };
            cell.levelAFrom = from (last.a.level, cell.a.level);
            cell.levelBFrom = from (last.b.level, cell.b.level);
            cell.depthAFrom = from (last.depthA, cell.depthA);
            cell.depthBFrom = from (last.depthB, cell.depthB);
            cell.xFrom = from (last.x, cell.x);
            cell.depthBAFrom = from (last.depthBA, cell.depthBA);
            cell.noiseFrom = from (last.noiseLevel, cell.noiseLevel);
            cell.gainFrom = cell.started ? cell.gain : gain;
            cell.panLFrom = cell.started ? cell.panL : panL;
            cell.panRFrom = cell.started ? cell.panR : panR;
            cell.gain = gain;
            cell.panL = panL;
            cell.panR = panR;
            cell.started = true;
        }

        // Levels, depths, gain and pan ramp from the previous cell's values, reaching this cell's
        // on its last sample; a source runs while either end of its ramp is heard.
        const float t = (float) (cell.done + 1) / (float) cell.length;
        const auto ramp = [t] (float from, float to) { return from + (to - from) * t; };
        const auto heard = [] (float from, float to) { return from > 0.0005f || to > 0.0005f; };

        v.hubPhase += (double) cell.hubInc;
        v.hubPhase -= std::floor (v.hubPhase);
        const float hub = std::sin (2.0f * pi * (float) v.hubPhase);
        float sl = 0.0f, sr = 0.0f, meanB = 0.0f;
        // B also runs when cross-modulation is up, because A needs B's output even while B's level
        // is silent.
        if (heard (cell.levelBFrom, cell.b.level) || cell.x > 0.0f || cell.xFrom > 0.0f)
            meanB = tick (cell.b, ramp (cell.levelBFrom, cell.b.level), v.phaseB, ramp (cell.depthBFrom, cell.depthB) * hub, 0.0f, sl, sr)
                    / (float) cell.b.n;
        if (heard (cell.levelAFrom, cell.a.level))
            tick (cell.a, ramp (cell.levelAFrom, cell.a.level), v.phaseA, ramp (cell.depthAFrom, cell.depthA) * hub,
                  ramp (cell.depthBAFrom, cell.depthBA) * v.lastB, sl, sr);
        // When B is skipped, meanB stays 0, so A gets no modulation on the next sample.
        v.lastB = meanB;
        if (heard (cell.noiseFrom, cell.noiseLevel))
        {
            uint32_t r = v.noiseRng;
            // A xorshift step advances the voice's noise state.
            r ^= r << 13;
            r ^= r >> 17;
            r ^= r << 5;
            v.noiseRng = r;
            // The top 24 bits map to white noise in [-1,1).
            const float white = 2.0f * ((float) (r >> 8) * (1.0f / 16777216.0f)) - 1.0f;
            v.noiseColourState += (white - v.noiseColourState) * v.noiseColourCoef;
            // Subtracting the slower low-pass from the coloured signal leaves a band-passed noise.
            v.noiseLowState += (v.noiseColourState - v.noiseLowState) * v.noiseLowCoef;
            const float n = (v.noiseColourState - v.noiseLowState) * ramp (cell.noiseFrom, cell.noiseLevel) * 0.5f;
            sl += n;
            sr += n;
        }
        float yl, yr;
        // When rutt is 0 the filters run in series; otherwise they run in parallel and are
        // averaged.
        if (params.rutt == 0)
        {
            yl = v.filter[1].tick (0, v.filter[0].tick (0, sl));
            yr = v.filter[1].tick (1, v.filter[0].tick (1, sr));
        }
        else
        {
            const float l1 = v.filter[0].tick (0, sl), l2 = v.filter[1].tick (0, sl);
            const float r1 = v.filter[0].tick (1, sr), r2 = v.filter[1].tick (1, sr);
            yl = (l1 + l2) * 0.5f;
            yr = (r1 + r2) * 0.5f;
        }
        vn::processDrive ((vn::DriveShape) params.driv_typ, cell.drive, &yl, &yr, 1);
        // The amplitude envelope advances one sample at a time, at its own sample rate.
        vn::stepEnvelope (v.amp, params.env[0], 1.0f / v.amp.sampleRate);
        const float gain = ramp (cell.gainFrom, cell.gain);
        left[s] += yl * gain * v.amp.level * ramp (cell.panLFrom, cell.panL);
        right[s] += yr * gain * v.amp.level * ramp (cell.panRFrom, cell.panR);
        // A voice can end only on a cell boundary, and only once its envelope is idle. Clearing
        // note and gate frees it, and the rest of the buffer is left as it was.
        if (++cell.done == cell.length && v.amp.state == vn::envState::idle)
        {
            v.note = -1;
            v.gate = false;
            return;
        }
    }
}
} // namespace reference
