#pragma once

#include "core/SoundOps.h"
#include "engine/ModRouting.h"

#include <map>
#include <vector>

// The limits that keep a randomised or spun sound playable: how each parameter of each card is
// drawn, the cutoff range of each filter type, what a kept macro route needs, and the sound
// sources of which one at least stays audible.
namespace vn::soundops
{
const juce::String allSections ("allt"), slotsSection ("sladdar");

/** How one parameter is drawn: uniformly in lo..hi (plain units), from a list of options, or as
    a filter cutoff within the range of that filter's type. */
struct Rule
{
    enum class Kind { uniform, options, cutoff };

    static Rule uniform (const juce::String& id, float lo, float hi) { return { id, Kind::uniform, lo, hi, {}, 0 }; }
    static Rule choice (const juce::String& id, std::vector<float> options) { return { id, Kind::options, 0.0f, 0.0f, std::move (options), 0 }; }
    static Rule cutoff (const juce::String& id, int filter) { return { id, Kind::cutoff, 0.0f, 0.0f, {}, filter }; }

    juce::String id;
    Kind kind;
    float lo, hi;
    std::vector<float> options;
    int filter; // 0 or 1, for a cutoff
};

using Card = std::vector<Rule>;

/** The cards with a dice button, by key; "sladdar" has no rules of its own (its slots are drawn
    one by one). */
const std::map<juce::String, Card>& cards();

struct Range
{
    float lo, hi;
};

/** Normalised cutoff ("f1_frek", "f2_frek") range of a filter type in which a held middle C
    passes the filter. */
Range cutoffRange (int filter, int type) noexcept;

juce::String filterTypeId (int filter);

/** Matrix destinations a random slot may reach: the chamber levels, the volume and pitch are left
    out so a random route never mutes or detunes the sound; the noise level is reached only
    upwards (a program may carry its sound on the noise alone). */
const std::vector<float>& slotDestinations();

/** Wavetables a randomise may draw: all but those whose middle C is quiet through a low-pass
    (their energy lies in high partials or noise: "BRUSKAM" and "KAOS"). */
const std::vector<float>& randomTables();

/** The semitone offsets that keep a chamber within an octave of the note at `octave` octaves:
    the filters follow the note, so a chamber two octaves up would sit far above a low-pass. */
std::vector<float> withinAnOctave (const std::vector<float>& semitones, float octave);

/** Sources a random slot may take: every per-voice and global source except the macros. */
constexpr int firstRandomSource = modSrc::env2, lastRandomSource = modSrc::ampEnv;
constexpr float maxSlotAmount = 0.35f;

/** What the macro routes of a sound need from a randomise so that each macro still moves what
    its label says: the filter it sweeps stays on, the warp it bends has a mode, the unison it
    widens has voices, the hub it deepens has depth, the position it moves has room to move. */
struct Needs
{
    std::map<juce::String, float> atLeast; // parameter id -> lowest value it may be drawn at
    std::map<juce::String, float> atMost;  // parameter id -> highest value it may be drawn at

    static Needs ofMacroRoutes (const Draft& sound);

    std::vector<float> allowedOptions (const Rule& rule) const;
    float lowest (const Rule& rule) const;
    float highest (const Rule& rule) const;
};

/** Levels of the sound sources: chambers A and B and the noise. The hub has no output of its
    own; it is heard through the chambers it modulates. */
struct SourceLevels
{
    float a = 0.0f, b = 0.0f, noise = 0.0f;

    static SourceLevels of (const Draft& sound);

    /** The strongest source relative to its audible level (0 A, 1 B, 2 noise), or -1 when none
        reaches it. */
    int strongest() const noexcept;
};

/** True for the level parameters of the sound sources ("a_niva", "b_niva", "brus"). */
bool isSourceLevel (const juce::String& id);

/** Share of its program level (-3 dB) below which a spin never moves a source's level. */
constexpr float spunSourceShare = 0.7f;

/** After an operation: when the sound had an audible source and has none now, the source that
    was strongest gets its level back; when another source is still audible, the one that was
    strongest keeps at least its audible level. */
void keepAudible (Draft& sound, const SourceLevels& before);
} // namespace vn::soundops
