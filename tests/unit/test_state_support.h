#pragma once

// Shared helpers for the program, state and sound-operation tests: a small program list the
// processor can be pointed at, and readers for its saved state.

#include "core/VindraProcessor.h"
#include "presets/Preset.h"
#include "test_home_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace statetest
{
inline juce::String utf8 (const char* s) { return juce::String::fromUTF8 (s); }

/** Keeps the shared wavetables built for the life of this object. A processor that has not
    been prepared builds them (about 0.1 s) the first time a randomise or spin listens to its
    result, and frees them with itself; a test making many processors keeps one set. */
struct SharedTables
{
    std::shared_ptr<const vn::TableBank> tables = vn::TableBank::get();
};

/** Points every processor at `programs` for the life of this object. */
struct ScopedBank
{
    explicit ScopedBank (std::vector<vn::Preset> programs) : bank (std::move (programs)) { VindraProcessor::useBankForTests (&bank); }
    ~ScopedBank() { VindraProcessor::useBankForTests (nullptr); }
    std::vector<vn::Preset> bank;
};

/** Program k sets a_pos to k / 64 (so every program is told apart by one value), a few more
    parameters, and names its first macro. */
inline vn::Preset numberedProgram (int k)
{
    vn::Preset p;
    p.category = "TEST";
    p.name = "P " + juce::String (k);
    p.values = { { "a_pos", (float) k / 64.0f }, { "f1_frek", 0.3f + 0.01f * (float) (k % 50) }, { "amp_r", 0.01f * (float) (k + 1) },
                 { "master", -6.0f + 0.1f * (float) (k % 10) }, { "makro2", 0.5f } };
    p.macroNames[0] = "M1 of " + juce::String (k);
    return p;
}

inline std::vector<vn::Preset> numberedBank (int n)
{
    std::vector<vn::Preset> out;
    for (int k = 0; k < n; ++k)
        out.push_back (numberedProgram (k));
    return out;
}

inline float plain (VindraProcessor& p, const juce::String& id) { return p.apvts.getRawParameterValue (id)->load(); }

/** Raw values of all parameters, in canonical order. */
inline std::vector<float> allValues (VindraProcessor& p)
{
    std::vector<float> out;
    for (auto& id : p.paramCache.ids)
        out.push_back (plain (p, id));
    return out;
}

inline juce::MemoryBlock stateOf (VindraProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

/** The XML text of a saved state (between the 8-byte header and the final zero). */
inline std::string xmlTextOf (const juce::MemoryBlock& blob)
{
    if (blob.getSize() < 9)
        return {};
    return std::string (static_cast<const char*> (blob.getData()) + 8, blob.getSize() - 9);
}

inline void restore (VindraProcessor& p, const juce::MemoryBlock& blob) { p.setStateInformation (blob.getData(), (int) blob.getSize()); }

/** Sets every parameter to a random legal value. */
inline void scramble (VindraProcessor& p, int seed)
{
    juce::Random random (seed);
    for (auto* param : p.getParameters())
        param->setValueNotifyingHost (random.nextFloat());
}

/** Every parameter finite and inside its range. */
inline void expectAllInRange (VindraProcessor& p)
{
    for (auto* param : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
        {
            const float v = plain (p, ranged->getParameterID());
            const auto& r = ranged->getNormalisableRange();
            EXPECT_TRUE (std::isfinite (v) && v >= r.start && v <= r.end) << ranged->getParameterID() << " = " << v;
        }
}

/** Checks framing and layout of a saved state: magic, length, single line, 156 sorted children. */
inline void expectWellFormed (const juce::MemoryBlock& blob)
{
    ASSERT_GE (blob.getSize(), 9u);
    const auto* bytes = static_cast<const uint8_t*> (blob.getData());
    EXPECT_EQ (std::string (reinterpret_cast<const char*> (bytes), 4), "VC2!");
    const uint32_t length = (uint32_t) bytes[4] | ((uint32_t) bytes[5] << 8) | ((uint32_t) bytes[6] << 16) | ((uint32_t) bytes[7] << 24);
    EXPECT_EQ ((size_t) length + 9, blob.getSize());
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);
    for (size_t i = 0; i < blob.getSize(); ++i)
        ASSERT_NE (bytes[i], 0x0A) << "line break at " << i;

    auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("VINDRA"));
    std::vector<std::string> ids;
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_TRUE (child->hasTagName ("PARAM"));
        ids.push_back (child->getStringAttribute ("id").toStdString());
    }
    ASSERT_EQ (ids.size(), 156u);
    EXPECT_TRUE (std::is_sorted (ids.begin(), ids.end()));
    EXPECT_EQ (std::adjacent_find (ids.begin(), ids.end()), ids.end());
    EXPECT_EQ (ids.front(), "a_det");
    EXPECT_EQ (ids.back(), "steg_takt");
}

/** A fresh empty home directory, made $HOME for the life of the object. */
struct TempHome : hometest::ScopedHome
{
    TempHome() : ScopedHome ("vindra-home-") {}

    /** Every file below the home directory, hidden ones included. */
    juce::Array<juce::File> allFiles() const { return dir.findChildFiles (juce::File::findFiles, true, "*"); }
};

/** The sound as the editor sees it: program, name, labels. */
struct Identity
{
    int program;
    juce::String name;
    std::vector<juce::String> labels;
    bool operator== (const Identity& o) const { return program == o.program && name == o.name && labels == o.labels; }
};

inline Identity identityOf (VindraProcessor& p)
{
    Identity id { p.currentProgram.load(), p.getPresetName(), {} };
    for (int k = 0; k < 8; ++k)
        id.labels.push_back (p.getMacroLabel (k));
    return id;
}

/** Everything a saved state holds (values, program, name, labels), read without writing XML, for
    tests that compare thousands of sounds. */
struct Sound
{
    std::vector<float> values;
    Identity identity;
    bool operator== (const Sound& o) const { return values == o.values && identity == o.identity; }
    bool operator!= (const Sound& o) const { return ! (*this == o); }
};

inline Sound soundOf (VindraProcessor& p) { return { allValues (p), identityOf (p) }; }

/** What any change of the sound moves: the sound as `Read` takes it (its saved state, byte for
    byte, unless a test needs the faster soundOf), the serial that tells the editor a new sound
    has come, and the length of the undo history. */
template <auto Read = &stateOf>
struct SoundMark
{
    explicit SoundMark (VindraProcessor& p) : sound (Read (p)), serial (p.presetSerial.load()), undoEntries (p.undoHistory.count()) {}

    decltype (Read (std::declval<VindraProcessor&>())) sound;
    int serial, undoEntries;
};

/** Passes when nothing of `mark` has moved in `p`; says what moved otherwise. */
template <auto Read>
::testing::AssertionResult changedNothingSince (const SoundMark<Read>& mark, VindraProcessor& p)
{
    std::string moved;
    if (Read (p) != mark.sound)
        moved += " the sound;";
    if (const int serial = p.presetSerial.load(); serial != mark.serial)
        moved += " the serial from " + std::to_string (mark.serial) + " to " + std::to_string (serial) + ";";
    if (const int entries = p.undoHistory.count(); entries != mark.undoEntries)
        moved += " the undo entries from " + std::to_string (mark.undoEntries) + " to " + std::to_string (entries) + ";";
    if (moved.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "changed" << moved;
}
} // namespace statetest
