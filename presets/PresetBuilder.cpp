/*
 * Implements the program builder: writers append (parameter id, value) pairs to the current preset
 * in call order, and each draw pulls one 32-bit value from a generator reseeded per program from
 * its index and category salt. Matrix slots, whether written by slot or by macro, are numbered by
 * one running count.
 */
#include "PresetBuilder.h"

#include "core/ParamLayout.h"
#include "engine/DspMath.h"

// This file is compiled with -ffp-contract=off: each product and sum below must round on its own,
// or the factory bank changes in its last bits from one compiler or machine to the next.

namespace vn::presetgen
{
// Chains three lowbias32 steps, folding in the index, the salt and a fixed constant in turn; the
// final OR with 1 makes every seed odd, so never zero.
uint32_t programSeed (int index, uint32_t salt) noexcept
{
    const uint32_t first = lowbias32 ((uint32_t) index + 0x632BE59Bu);
    const uint32_t second = lowbias32 (first ^ salt);
    return lowbias32 (second ^ 0xA511E9B3u) | 1u;
}

// Example: u 0.5, lo 0.3, hi 0.6 gives span about 0.3, scaled about 0.15 and a result of about
// 0.45.
float scaleUnit (float u, float lo, float hi) noexcept
{
    const float span = hi - lo;
    const float scaled = u * span;
    return lo + scaled;
}

void PB::reset()
{
    // Clears values, category, name and all eight macro labels at once; the generator stays at
    // state 1 until a seeded reset overwrites it.
    current = Preset();
    slotCount = 0;
    rng.state = 1;
}

void PB::reset (int index, uint32_t salt)
{
    reset();
    rng.state = programSeed (index, salt);
}

void PB::set (const juce::String& id, float v)
{
    // Never replaces: writing an id twice leaves both pairs, the later one further back in the
    // list.
    current.values.emplace_back (id, v);
}

void PB::slot (int src, int dst, float amt)
{
    // Once every slot is used, further routings are dropped silently, while a macro still gets its
    // label and knob value.
    if (slotCount >= numSlots)
        return;

    set (mid (slotCount, "kalla"), (float) src);
    set (mid (slotCount, "mal"), (float) dst);
    set (mid (slotCount, "mangd"), amt);
    ++slotCount;
}

void PB::macro (int k, const char* utf8Name, int dst, float amt, float knob)
{
    // k counts from 1: label k lands at index k - 1, and the knob id is makro3 for k = 3.
    jassert (k >= 1 && k <= numMacros);
    current.macroNames[k - 1] = juce::String::fromUTF8 (utf8Name);
    slot (macroSource (k), dst, amt);
    set ("makro" + juce::String (k), knob);
}

void PB::osc (int chamber, Wavetable tab, float pos, float niva, float okt, float semi, float fin,
              float uni, float det, float sprid, osc::WarpMode vrid, float vridm)
{
    set (oid (chamber, "tab"), tab);
    set (oid (chamber, "pos"), pos);
    set (oid (chamber, "niva"), niva);
    set (oid (chamber, "okt"), okt);
    set (oid (chamber, "semi"), semi);
    set (oid (chamber, "fin"), fin);
    set (oid (chamber, "uni"), uni);
    set (oid (chamber, "det"), det);
    set (oid (chamber, "sprid"), sprid);
    set (oid (chamber, "vrid"), vrid);
    set (oid (chamber, "vridm"), vridm);
}

void PB::chamberA (Wavetable tab, float pos, float niva, float uni, float det, float sprid, osc::WarpMode vrid, float vridm)
{
    osc (0, tab, pos, niva, 0.0f, 0.0f, 0.0f, uni, det, sprid, vrid, vridm);
}

void PB::chamberB (Wavetable tab, float pos, float niva, float okt, float semi, float fin, float uni, float det, float sprid)
{
    osc (1, tab, pos, niva, okt, semi, fin, uni, det, sprid, osc::warpOff, 0.0f);
}

void PB::filt (int filter, FilterType typ, float frek, float res, float env, float key)
{
    set (fid (filter, "typ"), typ);
    set (fid (filter, "frek"), frek);
    set (fid (filter, "res"), res);
    set (fid (filter, "env"), env);
    set (fid (filter, "key"), key);
}

void PB::env (const char* prefix, float a, float d, float s, float r)
{
    const juce::String p (prefix);
    set (p + "_a", a);
    set (p + "_d", d);
    set (p + "_s", s);
    set (p + "_r", r);
}

void PB::lfo (int which, LfoShape form, float hast, LfoSync synk, bool om)
{
    const juce::String p (which == 0 ? "lfo1_" : "lfo2_");
    set (p + "form", form);
    set (p + "hast", hast);
    set (p + "synk", synk);
    set (p + "om", om ? 1.0f : 0.0f);
}

void PB::fx (float chMix, float dlMix, float rvMix, DelayTime dlTid, float dlAterk, float rvStorlek)
{
    set ("ch_mix", chMix);
    set ("dl_mix", dlMix);
    set ("rv_mix", rvMix);
    set ("dl_tid", dlTid);
    set ("dl_aterk", dlAterk);
    set ("rv_storlek", rvStorlek);
}

void PB::randomSteps (float len, float density, StepRate takt)
{
    // Takes two draws per step plus one for glide, so every value drawn after this call depends on
    // numSteps.
    for (int i = 1; i <= numSteps; ++i)
    {
        const float gate = u();
        const float level = u();
        const float scaled = level * 0.8f;
        // A step that passes the gate gets 0.2 plus 0.8 of its level, otherwise its level minus 1;
        // for example, level 0.5 gives 0.6 or -0.6.
        float v = density > gate ? scaled + 0.2f : scaled - 1.0f;

        // The downbeats always play, and not too softly.
        if ((i - 1) % 4 == 0)
            v = std::max (0.4f, v);

        set ("steg_" + juce::String (i), v);
    }

    set ("steg_len", len);
    set ("steg_takt", takt);
    const float glide = U (0.0f, 0.25f);
    set ("steg_glid", glide);
}

uint32_t PB::draw() noexcept
{
    return rng.next();
}

float PB::u() noexcept
{
    return dsp::unitFromBits (draw());
}

float PB::U (float lo, float hi) noexcept
{
    return scaleUnit (u(), lo, hi);
}

uint32_t PB::pickIndex (size_t tableSize) noexcept
{
    const uint32_t x = draw();
    return x % (uint32_t) tableSize;
}

float PB::P (std::initializer_list<float> table) noexcept
{
    // tableSize must not be zero; duplicate entries weight the pick, so two of four entries give
    // that value about half the chances.
    return table.begin()[pickIndex (table.size())];
}

bool PB::C (float p) noexcept
{
    // True when the draw lands below p, so a larger p holds more often.
    return p > u();
}
} // namespace vn::presetgen
