#pragma once

#include "engine/ModRouting.h"

#include <cstdint>

namespace vn
{
/** The per-block parameter snapshot in engine units, filled in canonical order by ParamCache::read.
    The fields keep their parameter ids' Swedish names (the ids are stored in hosts' projects);
    each carries its English gloss. Choice fields hold the index in their choice list, the
    enumerator of engine/choices/ named beside them. */
struct Params
{
    /** One wavetable chamber, A or B. */
    struct Chamber
    {
        int32_t tab = 0;       // tabell: wavetable (Wavetable)
        float pos = 0.0f;      // position: frame within the table, 0..1
        float vridm = 0.0f;    // vridmängd: warp amount, 0..1
        int32_t vrid = 0;      // vridning: warp mode (osc::WarpMode)
        int32_t okt = 0;       // oktav: octave shift, -3..3
        int32_t semi = 0;      // semitone shift, -12..12
        float fin = 0.0f;      // fine tune in cents, -100..100
        float niva = 0.8f;     // nivå: chamber level, 0..1
        int32_t uni = 1;       // unison oscillators, 1..7
        float det = 0.2f;      // detune of the unison oscillators, 0..1
        float sprid = 0.5f;    // spridning: stereo spread of the unison oscillators, 0..1
    };

    struct Filter
    {
        int32_t typ = 2;       // type (FilterType)
        float frek = 0.7f;     // frekvens: cutoff, 0..1 on the 20 Hz .. 20 kHz scale
        float res = 0.2f;      // resonance, 0..1
        float env = 0.0f;      // envelope 2 amount, -1..1
        float key = 0.5f;      // key tracking, 0..1
    };

    struct Envelope
    {
        float a = 0.005f;      // attack, seconds
        float d = 0.3f;        // decay, seconds
        float s = 0.7f;        // sustain level, 0..1
        float r = 0.3f;        // release, seconds
        bool loop = false;     // envelope 3 only: cycle attack-decay-release while held
    };

    struct Lfo
    {
        int32_t form = 0;      // shape (LfoShape)
        float hast = 2.0f;     // hastighet: free rate in Hz
        int32_t synk = 0;      // tempo sync (LfoSync), 0 = free
        bool om = false;       // omstart: restarts with each note (then per voice)
    };

    /** One modulation-matrix slot. */
    struct Slot
    {
        int32_t kalla = 0;     // källa: source number (modSrc)
        int32_t mal = 0;       // mål: destination number (modDst)
        float mangd = 0.0f;    // mängd: amount, -1..1
    };

    Chamber chamber[2];
    float nav_kvot = 2.0f;     // nav kvot: hub (sine) frequency ratio to the note, 0.25..16
    float nav_a = 0.0f;        // hub -> A phase-modulation depth, 0..1
    float nav_b = 0.0f;        // hub -> B phase-modulation depth, 0..1
    float b_till_a = 0.0f;     // B till A: chamber B -> A phase-modulation depth, 0..1
    float brus = 0.0f;         // noise level, 0..1
    float brusfarg = 0.5f;     // brusfärg: noise colour (low-pass cutoff), 0..1
    Filter filter[2];
    int32_t rutt = 0;          // filter routing (FilterRouting)
    int32_t driv_typ = 1;      // drive shape (DriveShape)
    float driv = 0.2f;         // drive amount, 0..1
    Envelope env[3];           // amplitude envelope, envelope 2, envelope 3
    float niva = 0.8f;         // nivå: voice output level, 0..1
    float anslag = 0.6f;       // velocity sensitivity of the level, 0..1
    Lfo lfo[2];
    float steg[16] = {};       // the sequencer's step values, -1..1
    int32_t steg_len = 16;     // steglängd: steps played, 1..16
    int32_t steg_takt = 2;     // stegtakt: step length (StepRate)
    float steg_glid = 0.1f;    // stegglid: glide between steps, 0..1
    Slot slot[numSlots];
    float makro[numMacros] = {}; // macro knobs, 0..1
    int32_t rostlage = 0;      // röstläge: voice mode (VoiceMode)
    float glid = 0.0f;         // glide (portamento): time constant 1.5 glid + 0.005 s, 0..1
    int32_t bojning = 2;       // böjning: pitch-bend range in semitones, 1..24
    int32_t poly = 16;         // polyphony: voices allowed, 1..16
    float ch_hast = 0.4f;      // chorus rate, 0..1
    float ch_djup = 0.4f;      // chorus depth, 0..1
    float ch_mix = 0.0f;       // chorus wet share, 0..1
    int32_t dl_tid = 2;        // delay time (DelayTime)
    float dl_aterk = 0.35f;    // delay återkoppling: feedback, 0..0.95
    float dl_ton = 0.5f;       // delay tone: the repeats' filter at 600 Hz .. 15 kHz, 0..1
    float dl_mix = 0.0f;       // delay wet share, 0..1
    bool dl_pingpong = true;   // delay repeats alternate left and right
    float rv_storlek = 0.6f;   // reverb storlek: size, 0..1
    float rv_damp = 0.5f;      // reverb dämpning: high damping, 0..1
    float rv_mix = 0.0f;       // reverb wet share, 0..1
    float bredd = 1.0f;        // stereo width, 0..2
    float master = 1.0f;       // linear gain (the parameter is in dB)
};
} // namespace vn
