/*
 * Implements the Draft of plain parameter values and the draws behind randomise and spin. A Draft
 * reads a value from its writes first, then its start map, then the live parameter; set snaps each
 * value to its parameter's range, and changes lists what differs from the live values.
 * randomiseSection draws each rule of the chosen cards within limits narrowed by Needs, so macro
 * routes keep working, and redraws slots not driven by a macro. spinProgram nudges continuous
 * values and route depths of a program started with startFromProgram. Both end with keepAudible,
 * which compares source levels with those taken before the draw.
 */
#include "core/SoundOps.h"

#include "core/ParamLayout.h"
#include "core/ParameterValues.h"
#include "core/SoundOpsLimits.h"
#include "presets/Preset.h"

#include <cmath>

namespace vn::soundops
{
float Draft::get (const juce::String& id) const
{
    if (const auto it = written.find (id); it != written.end())
        return it->second;
    return startValue (id);
}

float Draft::startValue (const juce::String& id) const
{
    if (const auto it = start.find (id); it != start.end())
        return it->second;
    // With no start entry the live parameter is the start; an unknown id reads as 0.
    if (const auto* raw = tree.getRawParameterValue (id))
        return raw->load();
    return 0.0f;
}

void Draft::startFromProgram (const vn::Preset& program)
{
    start.clear();
    written.clear();
    // Every ranged parameter starts at its default through readBack; program values then override,
    // snapped to the range first, and ids with no parameter are skipped.
    for (auto* p : tree.processor.getParameters())
        if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (p))
            start[ranged->getParameterID()] = readBack (*ranged, ranged->getDefaultValue());
    for (const auto& [id, value] : program.values)
        if (const auto* p = param (id))
            start[id] = readBack (*p, p->convertTo0to1 (p->getNormalisableRange().snapToLegalValue (value)));
}

void Draft::set (const juce::String& id, float plain)
{
    // An unknown id is ignored; any value is snapped to the nearest legal value of the range and
    // interval.
    if (const auto* p = param (id))
        written[id] = p->getNormalisableRange().snapToLegalValue (plain);
}

float Draft::toUnit (const juce::String& id, float plain) const
{
    const auto* p = param (id);
    return p != nullptr ? p->convertTo0to1 (plain) : 0.0f;
}

float Draft::fromUnit (const juce::String& id, float unit) const
{
    const auto* p = param (id);
    // The unit value is clamped to 0..1 first, so a spin step past either end lands on the range's
    // end.
    return p != nullptr ? p->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, unit)) : 0.0f;
}

std::vector<std::pair<juce::RangedAudioParameter*, float>> Draft::changes() const
{
    std::vector<std::pair<juce::RangedAudioParameter*, float>> out;
    auto add = [&] (const juce::String& id)
    {
        // The short circuit means getRawParameterValue is read only for an id that param found;
        // values compare as exact floats.
        if (auto* p = param (id); p != nullptr && tree.getRawParameterValue (id)->load() != get (id))
            out.emplace_back (p, get (id));
    };
    for (const auto& entry : start)
        add (entry.first);
    // Ids that are in both maps were already visited through start, so none is listed twice.
    for (const auto& entry : written)
        if (start.count (entry.first) == 0)
            add (entry.first);
    return out;
}

namespace
{
float uniform (qs::Rng& rng, float lo, float hi) { return lo + (hi - lo) * rng.nextFloat(); }

float pick (qs::Rng& rng, const std::vector<float>& options)
{
    // jmin keeps the index below the size should the product reach it; four options and a draw of
    // 0.6 give index 2.
    return options[juce::jmin (options.size() - 1, (size_t) (rng.nextFloat() * (float) options.size()))];
}

/** One new route for a free slot: about a third of the slots get one, the rest are switched off. */
void drawSlot (Draft& sound, int s, qs::Rng& rng)
{
    int source = modSrc::none, dest = modDst::none;
    float amount = 0.0f;
    if (rng.nextFloat() < 0.35f)
    {
        // The draw is scaled to the count of sources from firstRandomSource to lastRandomSource,
        // each getting an equal share.
        source = firstRandomSource + (int) (rng.nextFloat() * (float) (lastRandomSource - firstRandomSource + 1));
        dest = (int) pick (rng, slotDestinations());
        amount = maxSlotAmount * (2.0f * rng.nextFloat() - 1.0f);
        if (dest == modDst::f1Cutoff || dest == modDst::f2Cutoff || dest == modDst::noise)
            amount = std::abs (amount); // never closes a filter, never takes the noise away
    }
    // A slot left unrouted still writes none, none and 0, switching off whatever route it held.
    sound.set (mid (s, "kalla"), (float) source);
    sound.set (mid (s, "mal"), (float) dest);
    sound.set (mid (s, "mangd"), amount);
}

void drawRule (Draft& sound, const Rule& rule, const Needs& needs, qs::Rng& rng)
{
    if (rule.kind == Rule::Kind::cutoff)
    {
        // The cutoff range follows the filter type already in the draft, so each card lists its
        // type rule before its cutoff.
        const auto r = cutoffRange (rule.filter, (int) sound.get (filterTypeId (rule.filter)));
        sound.set (rule.id, uniform (rng, r.lo, r.hi));
        return;
    }
    if (rule.kind == Rule::Kind::options)
    {
        auto options = needs.allowedOptions (rule);
        // A semitone rule keeps options within an octave of the octave already drawn: at octave 1,
        // of 0, 7, 12, -12 and 5 only 0 and -12 remain.
        if (rule.id.endsWith ("_semi"))
            options = withinAnOctave (options, sound.get (rule.id.replace ("_semi", "_okt")));
        sound.set (rule.id, pick (rng, options));
        return;
    }
    sound.set (rule.id, uniform (rng, needs.lowest (rule), needs.highest (rule)));
}
} // namespace

bool isSection (const juce::String& section)
{
    return section == allSections || cards().count (section) > 0;
}

void randomiseSection (Draft& sound, const juce::String& section, qs::Rng& rng)
{
    const bool all = section == allSections;
    // Levels and macro needs are taken before any draw, from the sound as it stands.
    const auto before = SourceLevels::of (sound);
    const auto needs = Needs::ofMacroRoutes (sound);

    for (const auto& [key, card] : cards())
        if (all || key == section)
        {
            for (const auto& rule : card)
                drawRule (sound, rule, needs, rng);
            if (key == slotsSection)
                for (int s = 0; s < numSlots; ++s)
                    if (! isMacroSource ((int) sound.get (mid (s, "kalla"))))
                        drawSlot (sound, s, rng);
        }

    keepAudible (sound, before);
}

void spinProgram (Draft& sound, float amount, qs::Rng& rng)
{
    const auto before = SourceLevels::of (sound);

    // Continuous parameters move in their normalised range; a move may not leave the good
    // limits, except that a program value already outside them stays reachable. A source's
    // level never falls more than 3 dB below the program's: the sound it carries stays.
    for (const auto& [key, card] : cards())
        for (const auto& rule : card)
            if (rule.kind != Rule::Kind::options)
            {
                const auto limits = rule.kind == Rule::Kind::cutoff
                                        ? cutoffRange (rule.filter, (int) sound.get (filterTypeId (rule.filter)))
                                        : Range { rule.lo, rule.hi };
                const float now = sound.get (rule.id);
                // A program value below the lower limit stays reachable: with limits 0.6 to 0.95
                // and a value of 0.5, the move is clamped to 0.5 to 0.95.
                const float reachable = juce::jmin (limits.lo, now);
                const float lowest = isSourceLevel (rule.id) ? juce::jmax (reachable, spunSourceShare * now) : reachable;
                const float step = amount * (2.0f * rng.nextFloat() - 1.0f);
                // A zero step keeps the exact value instead of a round trip through the unit
                // scale.
                const float moved = step == 0.0f ? now : sound.fromUnit (rule.id, sound.toUnit (rule.id, now) + step);
                sound.set (rule.id, juce::jlimit (lowest, juce::jmax (limits.hi, now), moved));
            }

    // Only routes the program made are varied, and never deeper than the program or the
    // randomise limit allow; an unused slot stays silent.
    for (int s = 0; s < numSlots; ++s)
    {
        const auto id = mid (s, "mangd");
        const float now = sound.get (id);
        // A depth of -0.5 with a factor of 1.2 becomes -0.6, then is clamped to the larger of the
        // program's own depth and maxSlotAmount; a zero depth never moves.
        const float depth = juce::jmax (std::abs (now), maxSlotAmount);
        if (now != 0.0f)
            sound.set (id, juce::jlimit (-depth, depth, now * (1.0f + amount * (2.0f * rng.nextFloat() - 1.0f))));
    }

    keepAudible (sound, before);
}
} // namespace vn::soundops
