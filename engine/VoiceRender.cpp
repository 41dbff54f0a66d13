#include "engine/Modulation.h"
#include "engine/OscAmpEnvelope.h"
#include "engine/OscBlock.h"
#include "engine/Synth.h"

#include <algorithm>
#include <cmath>
#include <limits>

// One voice for one chunk: per 32-sample control sub-block the modulation and every set-up that
// depends only on parameters and modulation, then the samples stage by stage (hub, chamber B,
// chamber A, noise, filters, drive, amplitude envelope, output).
namespace vn
{
namespace
{
    constexpr float pi = 3.14159265358979f;

    float clamp01 (float x) noexcept { return std::clamp (x, 0.0f, 1.0f); }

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
    struct Pans
    {
        float left[osc::maxUnison], right[osc::maxUnison];

        Pans (const Params::Chamber& c) noexcept
        {
            const int n = std::clamp ((int) c.uni, 1, osc::maxUnison);
            const float norm = 1.0f / std::sqrt ((float) n);
            for (int i = 0; i < n; ++i)
            {
                const float theta = (0.5f * spreadPosition (c.uni, n, i) * c.sprid + 0.5f) * pi / 2.0f;
                left[i] = std::cos (theta) * norm;
                right[i] = std::sin (theta) * norm;
            }
        }
    };

    struct ChamberState
    {
        osc::Chamber block;
        bool audible = false;
        float tunedPitch = -1.0e30f, tunedDetune = -1.0f, highest = 0.0f; // tuning of block.inc

        // The two frames blended into one guarded cycle, kept for the sub-blocks of this call
        // that read the same frames at the same mix.
        alignas (32) float cycle[2048 + 1];
        const float* cycleFrame0 = nullptr;
        const float* cycleFrame1 = nullptr;
        float cycleMix = 0.0f;
        const float* lastFrame0 = nullptr;
        const float* lastFrame1 = nullptr;
        float lastMix = -1.0f;

        /** Reads from the blended cycle when it is ready or worth making: when the frames held
            still since the last sub-block (it will be reused) or when blending costs less than
            the second frame's reads would in this sub-block. */
        void chooseCycle (int len) noexcept
        {
            auto& b = block;
            const bool cached = cycleFrame0 == b.frame0 && cycleFrame1 == b.frame1 && cycleMix == b.frameMix;
            const bool steady = lastFrame0 == b.frame0 && lastFrame1 == b.frame1 && lastMix == b.frameMix;
            lastFrame0 = b.frame0;
            lastFrame1 = b.frame1;
            lastMix = b.frameMix;
            if (! cached && (steady || b.size < 4 * b.n * len))
            {
                osc::blendFrames (b.frame0, b.frame1, b.frameMix, b.size, cycle);
                cycleFrame0 = b.frame0;
                cycleFrame1 = b.frame1;
                cycleMix = b.frameMix;
            }
            const bool ready = cycleFrame0 == b.frame0 && cycleFrame1 == b.frame1 && cycleMix == b.frameMix;
            b.cycle = ready ? cycle : nullptr;
        }
    };

    /** Everything of one chamber that holds for a whole sub-block. */
    void setUpChamber (ChamberState& out, const Params::Chamber& c, int chamber, const Pans& pans, float basePitchSemis,
                       const float* dst, const TableBank& bank, float rate) noexcept
    {
        const int dPos = chamber == 0 ? modDst::aPosition : modDst::bPosition;
        const int dWarp = chamber == 0 ? modDst::aWarp : modDst::bWarp;
        const int dLevel = chamber == 0 ? modDst::aLevel : modDst::bLevel;

        const float p = chamberPitch (basePitchSemis, c, chamber, dst);
        const int n = std::clamp ((int) c.uni, 1, osc::maxUnison);
        const float d = clamp01 (c.det + dst[modDst::unisonWidth]);
        const float level = clamp01 (c.niva + dst[dLevel]);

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
        for (int i = 0; i < n; ++i)
        {
            b.gainL[i] = pans.left[i] * level;
            b.gainR[i] = pans.right[i] * level;
        }
        float highest = out.highest;

        // The level is chosen for the sync-multiplied frequency of the unmodulated warp amount.
        highest = std::max (highest, 1.0f);
        if (c.vrid == osc::warpSync)
            highest *= 7.0f * c.vridm + 1.0f;
        const int k = tableLevel (rate, highest);

        const auto& table = bank.tables[std::clamp ((int) c.tab, 0, TableBank::numTables - 1)];
        const float fp = 63.0f * clamp01 (c.pos + dst[dPos]);
        const int f0 = (int) fp;
        const int f1 = std::min (f0 + 1, 63);
        b.frame0 = table.data.data() + table.offset[f0][k];
        b.frame1 = table.data.data() + table.offset[f1][k];
        b.frameMix = fp - (float) f0;
        b.size = levelSize (k);
        b.warpMode = c.vrid;
        b.warpAmount = clamp01 (c.vridm + dst[dWarp]);
        out.audible = level > 0.0005f;
    }

    /** Sets one voice filter up for a sub-block. The coefficients follow only from type, cutoff and
        resonance, so a sub-block that repeats all three keeps the previous ones (same values,
        without the exponentials and tangents). */
    struct FilterSetUp
    {
        float octaves = std::numeric_limits<float>::quiet_NaN(), res = 0.0f;
        int type = -1;

        void apply (Filter& filter, const Params::Filter& f, const Voice& v, float modOctaves, float modRes) noexcept
        {
            const float o = v.env2.level * f.env * 6.0f + keyTrackOctaves (v) * f.key + 5.0f * modOctaves;
            const float r = f.res + modRes;
            if (o == octaves && r == res && f.typ == type && filter.type == f.typ)
                return;
            octaves = o;
            res = r;
            type = f.typ;
            filter.set (f.typ, 20.0f * std::pow (1000.0f, f.frek) * std::exp2 (o), r);
        }
    };
} // namespace

void Synth::renderVoice (const Params& params, Voice& v, const TableBank& tables, const float* sources, double bpm,
                         float* left, float* right, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    const float rate = oversampledRate;
    const float glide = glideCoefficient (params.glid, rate);
    const float noiseCutoff = std::min (300.0f + 18000.0f * params.brusfarg * params.brusfarg, 0.49f * rate);
    v.noiseColourCoef = 1.0f - std::exp (-2.0f * pi * noiseCutoff / rate);

    const Pans pansA (params.chamber[0]), pansB (params.chamber[1]);
    float src[numModSources];
    float dst[numModDestinations];
    ChamberState a, b;
    FilterSetUp filterSetUp[2];

    alignas (32) float hubWave[osc::subBlock], pmA[osc::subBlock], pmB[osc::subBlock];
    alignas (32) float sumB[osc::subBlock], sL[osc::subBlock], sR[osc::subBlock], amp[osc::subBlock];

    for (int offset = 0; offset < numSamples; offset += osc::subBlock)
    {
        const int len = std::min (osc::subBlock, numSamples - offset);

        modulateSubBlock (params, v, sources, bpm, rate, len, glide, src, dst);
        const float base = basePitch (v, pitchBend, params.bojning, dst);

        setUpChamber (a, params.chamber[0], 0, pansA, base, dst, tables, rate);
        setUpChamber (b, params.chamber[1], 1, pansB, base, dst, tables, rate);

        const float ratio = std::clamp (params.nav_kvot * std::exp2 (2.0f * dst[modDst::hubRatio]), 0.25f, 16.0f);
        const float hubInc = ratio * pitchToHz (base) / rate;
        const float hubAmount = std::clamp (1.0f + dst[modDst::hubAmount], 0.0f, 2.0f);
        const float depthA = params.nav_a * params.nav_a * 2.5f * hubAmount;
        const float depthB = params.nav_b * params.nav_b * 2.5f * hubAmount;
        const float bToA = clamp01 (params.b_till_a + dst[modDst::bToA]);
        const float depthBA = 2.0f * bToA * bToA;
        const float noiseLevel = clamp01 (params.brus + dst[modDst::noise]);

        filterSetUp[0].apply (v.filter[0], params.filter[0], v, dst[modDst::f1Cutoff], dst[modDst::f1Res]);
        filterSetUp[1].apply (v.filter[1], params.filter[1], v, dst[modDst::f2Cutoff], dst[modDst::f2Res]);
        const float drive = clamp01 (params.driv + dst[modDst::drive]);

        const float y = clamp01 (0.5f + 0.5f * dst[modDst::pan]);
        const float panL = 1.414f * std::cos (y * pi / 2.0f);
        const float panR = 1.414f * std::sin (y * pi / 2.0f);
        const float gain = (params.anslag * v.velocity + 1.0f - params.anslag) * params.niva
                           * std::clamp (1.0f + dst[modDst::volume], 0.0f, 2.0f);

        // Samples, stage by stage.
        const bool runB = b.audible || bToA > 0.0f;
        const bool hubHeard = (a.audible && depthA != 0.0f) || (runB && depthB != 0.0f);
        osc::hub (v.hubPhase, hubInc, len, hubHeard, hubWave);
        if (! hubHeard)
            std::fill (hubWave, hubWave + len, 0.0f);

        std::fill (sL, sL + len, 0.0f);
        std::fill (sR, sR + len, 0.0f);
        std::fill (sumB, sumB + len, 0.0f);

        if (runB)
        {
            for (int s = 0; s < len; ++s)
                pmB[s] = depthB * hubWave[s];
            b.chooseCycle (len);
            osc::chamber (b.block, v.phaseB, pmB, len, sL, sR, sumB);
            const auto count = (float) b.block.n;
            for (int s = 0; s < len; ++s)
                sumB[s] /= count;
        }

        if (a.audible)
        {
            // B -> A reads chamber B's mean of the previous sample.
            pmA[0] = depthA * hubWave[0] + depthBA * v.lastB;
            for (int s = 1; s < len; ++s)
                pmA[s] = depthA * hubWave[s] + depthBA * sumB[s - 1];
            a.chooseCycle (len);
            osc::chamber (a.block, v.phaseA, pmA, len, sL, sR, nullptr);
        }
        v.lastB = sumB[len - 1];

        if (noiseLevel > 0.0005f)
        {
            osc::Noise ns { v.noiseRng, v.noiseColourState, v.noiseColourCoef, v.noiseLowState, v.noiseLowCoef };
            osc::noise (ns, noiseLevel, len, sL, sR);
            v.noiseRng = ns.rng;
            v.noiseColourState = ns.colourState;
            v.noiseLowState = ns.lowState;
        }

        processFilterPair (v.filter[0], v.filter[1], params.rutt, sL, sR, len);
        processDrive (params.driv_typ, drive, sL, sR, len);
        osc::ampEnvelope (v.amp, params.env[0], len, amp);

        float* outL = left + offset;
        float* outR = right + offset;
        for (int s = 0; s < len; ++s)
        {
            outL[s] += sL[s] * gain * amp[s] * panL;
            outR[s] += sR[s] * gain * amp[s] * panR;
        }

        if (v.amp.state == envState::idle)
        {
            v.note = -1;
            v.gate = false;
            return;
        }
    }
}
} // namespace vn
