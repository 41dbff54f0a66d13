#pragma once

#include "engine/ModRouting.h"

#include <cstdint>

namespace vn
{
/** The per-block parameter snapshot in engine units, filled in canonical order by ParamCache::read. */
struct Params
{
    struct Chamber
    {
        int32_t tab = 0;
        float pos = 0.0f;
        float vridm = 0.0f;
        int32_t vrid = 0;
        int32_t okt = 0;
        int32_t semi = 0;
        float fin = 0.0f;
        float niva = 0.8f;
        int32_t uni = 1;
        float det = 0.2f;
        float sprid = 0.5f;
    };

    struct Filter
    {
        int32_t typ = 2;
        float frek = 0.7f;
        float res = 0.2f;
        float env = 0.0f;
        float key = 0.5f;
    };

    struct Envelope
    {
        float a = 0.005f;
        float d = 0.3f;
        float s = 0.7f;
        float r = 0.3f;
        bool loop = false;
    };

    struct Lfo
    {
        int32_t form = 0;
        float hast = 2.0f;
        int32_t synk = 0;
        bool om = false;
    };

    struct Slot
    {
        int32_t kalla = 0;
        int32_t mal = 0;
        float mangd = 0.0f;
    };

    Chamber chamber[2];
    float nav_kvot = 2.0f, nav_a = 0.0f, nav_b = 0.0f, b_till_a = 0.0f, brus = 0.0f, brusfarg = 0.5f;
    Filter filter[2];
    int32_t rutt = 0;
    int32_t driv_typ = 1;
    float driv = 0.2f;
    Envelope env[3]; // amplitude envelope, envelope 2, envelope 3
    float niva = 0.8f;
    float anslag = 0.6f;
    Lfo lfo[2];
    float steg[16] = {};
    int32_t steg_len = 16;
    int32_t steg_takt = 2;
    float steg_glid = 0.1f;
    Slot slot[numSlots];
    float makro[numMacros] = {};
    int32_t rostlage = 0;
    float glid = 0.0f;
    int32_t bojning = 2;
    int32_t poly = 16;
    float ch_hast = 0.4f, ch_djup = 0.4f, ch_mix = 0.0f;
    int32_t dl_tid = 2;
    float dl_aterk = 0.35f, dl_ton = 0.5f, dl_mix = 0.0f;
    bool dl_pingpong = true;
    float rv_storlek = 0.6f, rv_damp = 0.5f, rv_mix = 0.0f;
    float bredd = 1.0f;
    float master = 1.0f; // linear gain
};
} // namespace vn
