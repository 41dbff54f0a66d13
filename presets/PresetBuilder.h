#pragma once

#include "Preset.h"
#include "engine/Rng.h"

#include <cstdint>
#include <initializer_list>

namespace vn::presetgen
{
/** Seed of program `index` (0-based within its category) for the category's salt. */
uint32_t programSeed (int index, uint32_t salt) noexcept;

/** lo + u * (hi - lo) in single precision with every step rounded on its own. */
float scaleUnit (float u, float lo, float hi) noexcept;

/** Writes one program: appends (id, value) pairs in call order, numbers matrix slots, names macros,
    and carries the program's own random generator.

    Every draw advances the generator once. Recipes keep each drawn value in a named local before
    using it, so the draw order never depends on the compiler's argument evaluation order. */
struct PB
{
    Preset current;
    int slotCount = 0;
    qs::Rng rng;

    /** Empty values, macro labels, category and name; slot count 0; generator seeded for (index, salt). */
    void reset (int index, uint32_t salt);
    void reset();

    // Writers
    void set (const juce::String& id, float v);
    void slot (int src, int dst, float amt);
    void macro (int k, const char* utf8Name, int dst, float amt, float knob = 0.0f);
    void osc (int chamber, float tab, float pos, float niva, float okt, float semi, float fin,
              float uni, float det, float sprid, float vrid, float vridm);
    void chamberA (float tab, float pos, float niva, float uni, float det, float sprid, float vrid, float vridm);
    void chamberB (float tab, float pos, float niva, float okt, float semi, float fin, float uni, float det, float sprid);
    void filt (int filter, float typ, float frek, float res, float env, float key);
    void env (const char* prefix, float a, float d, float s, float r);
    void lfo (int which, float form, float hast, float synk, bool om);
    void fx (float chMix, float dlMix, float rvMix, float dlTid, float dlAterk, float rvStorlek);
    void randomSteps (float len, float density, float takt);

    // Draws
    uint32_t draw() noexcept;
    float u() noexcept;
    float U (float lo, float hi) noexcept;
    float P (std::initializer_list<float> table) noexcept;
    bool C (float p) noexcept;
};
} // namespace vn::presetgen
