#pragma once

#include <cstdint>

namespace vn
{
/** How notes take voices, in the order of the "rostlage" choice list (voiceModeNames()): POLY
    gives each note a voice; MONO plays one voice that restarts its envelopes on every note;
    LEGATO plays one voice that glides to a new note while a key is still held. */
enum class VoiceMode : int32_t
{
    poly,
    mono,
    legato
};
constexpr int numVoiceModes = 3;
} // namespace vn
