#include "core/SoundOps.h"

#include "presets/Preset.h"

namespace vn::soundops
{
namespace
{
/** When the last draw is not heard: puts the fewest of its moved parameters back at their
    starting values (a bisection over them in id order, so a few renders) such that the sound is
    heard. False, with the draw untouched, when the starting sound is not heard either. */
bool stepBackUntilHeard (Draft& sound, const Hearing& heard)
{
    const auto drawn = sound.writes();
    std::vector<juce::String> moved;
    for (const auto& [id, value] : drawn)
        if (value != sound.startValue (id))
            moved.push_back (id);

    auto withFirstBack = [&] (size_t count)
    {
        auto w = drawn;
        for (size_t i = 0; i < count; ++i)
            w.erase (moved[i]);
        sound.setWrites (std::move (w));
    };

    withFirstBack (moved.size());
    if (! heard (sound))
    {
        sound.setWrites (drawn);
        return false;
    }
    // Invariant: with `quiet` parameters back the sound is not heard, with `loud` back it is.
    size_t quiet = 0, loud = moved.size();
    while (loud - quiet > 1)
    {
        const size_t mid = quiet + (loud - quiet) / 2;
        withFirstBack (mid);
        (heard (sound) ? loud : quiet) = mid;
    }
    withFirstBack (loud);
    return true;
}

size_t pickProgram (size_t count, qs::Rng& rng)
{
    return juce::jmin (count - 1, (size_t) (rng.nextFloat() * (float) count));
}
} // namespace

void randomiseHeard (Draft& sound, const juce::String& section, qs::Rng& rng, const Hearing& heard)
{
    for (int draw = 0; draw < drawsBeforeStepBack; ++draw)
    {
        sound.setWrites ({});
        randomiseSection (sound, section, rng);
        if (heard (sound))
            return;
    }
    stepBackUntilHeard (sound, heard);
}

size_t spinHeard (Draft& sound, const std::vector<vn::Preset>& programs, float amount, qs::Rng& rng, const Hearing& heard)
{
    size_t program = 0;
    for (int draw = 0; draw < drawsBeforeStepBack; ++draw)
    {
        program = pickProgram (programs.size(), rng);
        sound.startFromProgram (programs[program]);
        spinProgram (sound, amount, rng);
        if (heard (sound))
            return program;
    }
    if (stepBackUntilHeard (sound, heard))
        return program;

    // The program is not heard even unmoved (a pad whose attack outlasts the second): the spin
    // lands on the next program that is, unmoved. When none is, the last draw stays.
    const auto drawn = sound.writes();
    for (size_t step = 1; step < programs.size(); ++step)
    {
        const size_t next = (program + step) % programs.size();
        sound.startFromProgram (programs[next]);
        if (heard (sound))
            return next;
    }
    sound.startFromProgram (programs[program]);
    sound.setWrites (drawn);
    return program;
}
} // namespace vn::soundops
