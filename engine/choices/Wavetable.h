#pragma once

#include "engine/choices/ChoiceList.h"

#include <cstdint>
#include <iterator>

namespace vn
{
/** The wavetables of the bank, the "a_tab" / "b_tab" choice; each one's recipe is in
    engine/WaveRecipes.cpp. */
enum class Wavetable : int32_t
{
    vindra,
    sawBlade,
    pulse,
    sineWarp,
    formant,
    organ,
    clatter,
    hardSync,
    fm2,
    fm3,
    sharp,
    glass,
    noiseComb,
    staircase,
    spectrum,
    voice,
    steel,
    octave,
    waveFold,
    halfSine,
    chaos,
    trianglePulse,
    acid,
    cloud
};

/** The texts also name the tables in the bank and the editor's wavetable view. */
constexpr Choice<Wavetable> wavetableChoices[] = {
    { Wavetable::vindra, "VINDRA" },
    { Wavetable::sawBlade, "SÅGBLAD" },
    { Wavetable::pulse, "PULS" },
    { Wavetable::sineWarp, "SINUSVIK" },
    { Wavetable::formant, "FORMANT" },
    { Wavetable::organ, "ORGEL" },
    { Wavetable::clatter, "SKRAMMEL" },
    { Wavetable::hardSync, "SYNK" },
    { Wavetable::fm2, "FM 2" },
    { Wavetable::fm3, "FM 3" },
    { Wavetable::sharp, "VASS" },
    { Wavetable::glass, "GLAS" },
    { Wavetable::noiseComb, "BRUSKAM" },
    { Wavetable::staircase, "TRAPPA" },
    { Wavetable::spectrum, "SPEKTRUM" },
    { Wavetable::voice, "RÖST" },
    { Wavetable::steel, "STÅL" },
    { Wavetable::octave, "OKTAV" },
    { Wavetable::waveFold, "VÅGVIK" },
    { Wavetable::halfSine, "HALVSINUS" },
    { Wavetable::chaos, "KAOS" },
    { Wavetable::trianglePulse, "TRIANGELPULS" },
    { Wavetable::acid, "SYRA" },
    { Wavetable::cloud, "MOLN" },
};
static_assert (coversInOrder (wavetableChoices, Wavetable::cloud));
constexpr int numWavetables = (int) std::size (wavetableChoices);
} // namespace vn
