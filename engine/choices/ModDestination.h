/*
 * Lists the 27 modulation destinations as plain int enumerators and pairs each with its display
 * text in a table whose order must match the numbering. A compile-time check guards that order,
 * and the table's size gives the destination count.
 */
#pragma once

#include "engine/choices/ChoiceList.h"

#include <iterator>

namespace vn
{
/** Modulation destinations, the "m<n>_mal" choice. Plain numbers in their own namespace, because
    the engine indexes its destination sums by them. */
namespace modDst
{
    enum Destination : int
    {
        // Numbering starts at 0 with none and rises by one per name, so reverb is 26; inserting a
        // name renumbers every later one and every table indexed by them.
        none = 0, aPosition, aPitch, aLevel, aWarp, bPosition, bPitch, bLevel, bWarp,
        hubAmount, hubRatio, bToA, noise, f1Cutoff, f1Res, f2Cutoff, f2Res, drive, pan, volume,
        lfo1Rate, lfo2Rate, unisonWidth, pitch, chorus, delay, reverb
    };
} // namespace modDst

constexpr Choice<modDst::Destination> modDestinationChoices[] = {
    { modDst::none, "AV" },
    { modDst::aPosition, "A POSITION" },
    { modDst::aPitch, "A TON" },
    { modDst::aLevel, "A NIVÅ" },
    { modDst::aWarp, "A VRID" },
    { modDst::bPosition, "B POSITION" },
    { modDst::bPitch, "B TON" },
    { modDst::bLevel, "B NIVÅ" },
    { modDst::bWarp, "B VRID" },
    { modDst::hubAmount, "NAV MÄNGD" },
    { modDst::hubRatio, "NAV KVOT" },
    { modDst::bToA, "B → A" },
    { modDst::noise, "BRUS" },
    { modDst::f1Cutoff, "F1 FREKVENS" },
    { modDst::f1Res, "F1 RESONANS" },
    { modDst::f2Cutoff, "F2 FREKVENS" },
    { modDst::f2Res, "F2 RESONANS" },
    { modDst::drive, "DRIV" },
    { modDst::pan, "PANORERING" },
    { modDst::volume, "VOLYM" },
    { modDst::lfo1Rate, "LFO 1 FART" },
    { modDst::lfo2Rate, "LFO 2 FART" },
    { modDst::unisonWidth, "UNISON BREDD" },
    { modDst::pitch, "TONHÖJD" },
    { modDst::chorus, "CHORUS" },
    { modDst::delay, "DELAY" },
    { modDst::reverb, "REVERB" },
};
// Stops the build at compile time when coversInOrder rejects the table against the enumerators up
// to reverb.
static_assert (coversInOrder (modDestinationChoices, modDst::reverb));
constexpr int numModDestinations = (int) std::size (modDestinationChoices);
} // namespace vn
