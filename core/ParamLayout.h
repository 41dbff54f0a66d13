#pragma once

#include "engine/BeatTables.h"
#include "engine/ModRouting.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace vn
{
constexpr int numParams = 156;
constexpr int numSteps = 16;

/** The physical or musical unit a float parameter's plain value is in, declared beside the
    parameter for hosts that show or convert units. Amounts, the normalised cutoff, ratios and
    counts have none; choices and toggles never have one. */
enum class ParameterUnit
{
    none,
    seconds,
    hertz,
    octaves,
    semitones,
    cents,
    decibels
};

/** One parameter as declared: the framework's parameter and the unit of its plain value. */
struct DeclaredParameter
{
    std::unique_ptr<juce::RangedAudioParameter> parameter;
    ParameterUnit unit;
};

/** The 156 parameters in canonical order with their units: the one statement of that order. */
std::vector<DeclaredParameter> declareParameters();

/** The same parameters without their units. */
std::vector<std::unique_ptr<juce::RangedAudioParameter>> createParameters();

/** Chamber, filter and matrix-slot ids: "a_"/"b_", "f1_"/"f2_", "m<n>_". */
juce::String oid (int chamber, const char* suffix);
juce::String fid (int filter, const char* suffix);
juce::String mid (int slot, const char* suffix);

/** Choice texts of the wavetables, modulation sources and destinations; empty outside the list. */
juce::String tableName (int i);
juce::String srcName (int i);
juce::String dstName (int i);

/** The choice lists (engine/choices/) as the layout's choice texts, in index order. */
juce::StringArray tableNames();
juce::StringArray sourceNames();
juce::StringArray destinationNames();
juce::StringArray warpModeNames();
juce::StringArray filterTypeNames();
juce::StringArray routingNames();
juce::StringArray driveTypeNames();
juce::StringArray lfoShapeNames();
juce::StringArray syncNames();
juce::StringArray stepRateNames();
juce::StringArray delayTimeNames();
juce::StringArray voiceModeNames();

/** Value-to-text functions of the float parameters (the length argument is ignored). */
juce::String percentText (float v, int);
juce::String signedPercentText (float v, int);
juce::String timeText (float v, int);
juce::String integerText (float v, int);
juce::String centsText (float v, int);
juce::String twoDecimalsText (float v, int);
juce::String cutoffText (float v, int);
juce::String hertzText (float v, int);
juce::String decibelsText (float v, int);

/** Skews of the time, hub-ratio and LFO-rate ranges. */
constexpr float timeSkew = 0.27443454f;
constexpr float ratioSkew = 0.31546488f;
constexpr float lfoRateSkew = 0.25551653f;
} // namespace vn
