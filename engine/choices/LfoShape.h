/*
 * Pairs each LFO shape with its host text, row i holding enumerator i as the static_assert checks,
 * so a parameter index is the LfoShape.
 */
#pragma once

#include "engine/choices/ChoiceList.h"

#include <cstdint>
#include <iterator>

namespace vn
{
/** LFO shapes of the "lfo1_form" / "lfo2_form" choice. */
enum class LfoShape : int32_t
{
    sine,
    triangle,
    sawUp,
    sawDown,
    square,
    sampleAndHold,
    smoothRandom
};

// Reordering rows or enumerators makes the static_assert below fail.
constexpr Choice<LfoShape> lfoShapeChoices[] = {
    { LfoShape::sine, "SINUS" },
    { LfoShape::triangle, "TRIANGEL" },
    { LfoShape::sawUp, "SÅG UPP" },
    { LfoShape::sawDown, "SÅG NED" },
    { LfoShape::square, "FYRKANT" },
    { LfoShape::sampleAndHold, "S&H" },
    { LfoShape::smoothRandom, "MJUK SLUMP" },
};
static_assert (coversInOrder (lfoShapeChoices, LfoShape::smoothRandom));
constexpr int numLfoShapes = (int) std::size (lfoShapeChoices);
} // namespace vn
