#pragma once

#include "Preset.h"
#include "engine/Rng.h"
#include "engine/choices/DelayTime.h"
#include "engine/choices/FilterType.h"
#include "engine/choices/LfoShape.h"
#include "engine/choices/LfoSync.h"
#include "engine/choices/StepRate.h"
#include "engine/choices/WarpMode.h"
#include "engine/choices/Wavetable.h"

#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace vn::presetgen
{
/** Seed of program `index` (0-based within its category) for the category's salt. */
uint32_t programSeed (int index, uint32_t salt) noexcept;

/** lo + u * (hi - lo) in single precision with every step rounded on its own. */
float scaleUnit (float u, float lo, float hi) noexcept;

/** Writes one program: appends (id, value) pairs in call order, numbers matrix slots, names macros,
    and carries the program's own random generator.

    Every draw advances the generator once. Recipes keep each drawn value in a named local before
    using it, so the draw order never depends on the compiler's argument evaluation order. Choices
    are written and drawn by their enumerators (engine/choices/). */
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
    template <typename Choice, std::enable_if_t<std::is_enum_v<Choice>, int> = 0>
    void set (const juce::String& id, Choice choice) { set (id, choiceValue (choice)); }
    void slot (int src, int dst, float amt);
    void macro (int k, const char* utf8Name, int dst, float amt, float knob = 0.0f);
    void osc (int chamber, Wavetable tab, float pos, float niva, float okt, float semi, float fin,
              float uni, float det, float sprid, osc::WarpMode vrid, float vridm);
    void chamberA (Wavetable tab, float pos, float niva, float uni, float det, float sprid, osc::WarpMode vrid, float vridm);
    void chamberB (Wavetable tab, float pos, float niva, float okt, float semi, float fin, float uni, float det, float sprid);
    void filt (int filter, FilterType typ, float frek, float res, float env, float key);
    void env (const char* prefix, float a, float d, float s, float r);
    void lfo (int which, LfoShape form, float hast, LfoSync synk, bool om);
    void fx (float chMix, float dlMix, float rvMix, DelayTime dlTid, float dlAterk, float rvStorlek);
    void randomSteps (float len, float density, StepRate takt);

    // Draws
    uint32_t draw() noexcept;
    float u() noexcept;
    float U (float lo, float hi) noexcept;
    float P (std::initializer_list<float> table) noexcept;
    /** P over the entries of a choice list: the same single draw. */
    template <typename Choice, std::enable_if_t<std::is_enum_v<Choice>, int> = 0>
    Choice P (std::initializer_list<Choice> table) noexcept { return table.begin()[pickIndex (table.size())]; }
    bool C (float p) noexcept;

private:
    /** One draw, taken modulo the table size. */
    uint32_t pickIndex (size_t tableSize) noexcept;
};
} // namespace vn::presetgen
