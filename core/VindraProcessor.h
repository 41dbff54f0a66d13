#pragma once

#include "core/ParamCache.h"
#include "core/ParamLayout.h"
#include "core/ParameterState.h"
#include "core/Params.h"
#include "core/UndoHistory.h"
#include "engine/Rng.h"
#include "engine/Synth.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

namespace vn { struct Preset; }
namespace vn::soundops { class Audition; }

class VindraProcessor : public juce::AudioProcessor
{
public:
    VindraProcessor();
    ~VindraProcessor() override;

    const juce::String getName() const override { return "VINDRA"; }

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return std::numeric_limits<double>::infinity(); }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout&) const override;

    // Sound operations (the editor calls these on the message thread, the host on its state thread).
    void applyPreset (int index);
    bool undo();
    void randomise (const juce::String& section);
    void spin (float amount);
    bool saveUserPreset (const juce::String& name);
    void loadUserPreset (const juce::File& file);

    /** Name and macro labels of the current sound, copied under nameLock. */
    juce::String getPresetName() const;
    juce::String getMacroLabel (int index) const;

    /** True while the undo history holds an entry; safe on any thread. */
    bool canUndo() const noexcept { return undoHistory.count() > 0; }

    /** Reseeds the random source of randomise and spin (tests; it is seeded from the clock). */
    void seedRandom (uint32_t seed);

    /** The factory programs this processor applies: vn::presets(), unless a test has installed
        its own list (nullptr restores the factory bank). Process-wide. */
    static const std::vector<vn::Preset>& bank();
    static void useBankForTests (const std::vector<vn::Preset>* programs);

    // Declared first of the members, so it is built before and freed after all the others.
    vn::ParameterState apvts;
    vn::Synth synth;
    std::atomic<int> currentProgram { 0 };
    std::atomic<int> presetSerial { 0 };
    // The factory program the current sound was made from: the program itself, or the one a
    // randomised or spun sound came from; -1 for the user's own sound (loaded or saved). Published
    // with the program and the name; not part of the saved state, which restores it from those.
    std::atomic<int> sourceProgram { 0 };
    // The sound before each undoable operation. Touched only under soundLock; other threads ask
    // canUndo(), which reads the published count.
    vn::UndoHistory undoHistory;
    vn::ParamCache paramCache;
    vn::Params params;
    int maxChunk = 512;
    juce::CriticalSection nameLock;
    juce::String macroLabels[8];
    juce::String presetName;

    static constexpr int maxUndo = vn::UndoHistory::capacity;

private:
    /** A whole sound read from a saved state: plain values in canonical order (NaN where the
        state has none), program index, name and labels. */
    struct SoundRecord
    {
        std::vector<float> values;
        int program = -1;
        juce::String name;
        juce::String labels[8];
    };

    // All of these expect soundLock to be held.
    vn::UndoEntry currentSound();
    void pushUndo();
    void writeValue (juce::RangedAudioParameter&, float plain);
    void writeDefaults();
    void writeProgramValues (const vn::Preset&);
    void writeValues (const std::vector<float>& plainOrNaN);
    void publishSound (int program, int source, const juce::String& name, const juce::String (&labels)[8]);
    std::unique_ptr<juce::XmlElement> createStateXml();
    std::optional<SoundRecord> readSound (const juce::XmlElement&) const;

    // Serialises whole-sound changes (programs, undo, restores, sound operations) so their
    // parameter writes never interleave; the undo history is only touched under it.
    std::recursive_mutex soundLock;
    qs::Rng rng;
    // Listens to each randomised or spun sound before it is kept; built on first use, under soundLock.
    std::unique_ptr<vn::soundops::Audition> audition;
    vn::soundops::Audition& listener();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VindraProcessor)
};
