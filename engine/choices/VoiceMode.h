#pragma once

#include "engine/choices/ChoiceList.h"

#include <cstdint>
#include <iterator>

namespace vn
{
/** How notes take voices, the "rostlage" choice: POLY gives each note a voice; MONO plays one
    voice that restarts its envelopes on every note; LEGATO plays one voice that glides to a new
    note while a key is still held. */
enum class VoiceMode : int32_t
{
    poly,
    mono,
    legato
};

constexpr Choice<VoiceMode> voiceModeChoices[] = {
    { VoiceMode::poly, "POLY" },
    { VoiceMode::mono, "MONO" },
    { VoiceMode::legato, "LEGATO" },
};
static_assert (coversInOrder (voiceModeChoices, VoiceMode::legato));
constexpr int numVoiceModes = (int) std::size (voiceModeChoices);
} // namespace vn
