#pragma once

// What a modulation slot's numbers mean: the value of an "m<n>_kalla" choice is a source number,
// that of an "m<n>_mal" choice a destination number, both in the order of the layout's choice
// lists. Free of the framework so the engine, the parameter layout, the sound operations and the
// factory recipes all share this one numbering.
namespace vn
{
constexpr int numSlots = 16;
constexpr int numMacros = 8;

/** Source numbers ("AV", "ENV 2", ... "MAKRO 8"). */
struct modSrc
{
    enum : int
    {
        none = 0, env2, env3, lfo1, lfo2, steps, velocity, key, modWheel, pressure, random, ampEnv,
        macro1, // .. macro1 + numMacros - 1
        count = macro1 + numMacros
    };
};

/** Destination numbers ("AV", "A POSITION", ... "REVERB"). */
struct modDst
{
    enum : int
    {
        none = 0, aPosition, aPitch, aLevel, aWarp, bPosition, bPitch, bLevel, bWarp,
        hubAmount, hubRatio, bToA, noise, f1Cutoff, f1Res, f2Cutoff, f2Res, drive, pan, volume,
        lfo1Rate, lfo2Rate, unisonWidth, pitch, chorus, delay, reverb,
        count
    };
};

constexpr int numModSources = modSrc::count;
constexpr int numModDestinations = modDst::count;

/** Source number of macro k (1..8). */
constexpr int macroSource (int k) noexcept { return modSrc::macro1 + k - 1; }

constexpr bool isMacroSource (int source) noexcept { return source >= modSrc::macro1 && source < modSrc::count; }
} // namespace vn
