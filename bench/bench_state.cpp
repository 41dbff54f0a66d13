#include "core/SoundDocument.h"
#include "core/VindraProcessor.h"

#include <benchmark/benchmark.h>

#include <string>

// Restoring a saved state filled with text, the first argument its size in KiB. The second
// says how: 0 one sound name of plain letters "å"; 1 the same name written as character
// references ("&#229;", as the framework's writer puts every letter outside ASCII); 2 as many
// attributes as fit, each as long a value of references as a document may hold (the costliest
// state that is read rather than refused).

namespace
{
enum class Filling { plainName, referencesName, longestValues };

juce::MemoryBlock stateFilledWith (size_t kib, Filling filling)
{
    VindraProcessor source;
    juce::MemoryBlock blob;
    source.getStateInformation (blob);
    std::string text (static_cast<const char*> (blob.getData()) + 8, blob.getSize() - 9);

    const size_t size = kib * 1024;
    if (filling == Filling::longestValues)
    {
        std::string value;
        for (int i = 0; i < vn::maxSoundValueLength; ++i)
            value += "&#229;";
        std::string attributes;
        for (int k = 0; text.size() + attributes.size() + value.size() + 16 <= size; ++k)
            attributes += " x" + std::to_string (k) + "=\"" + value + "\"";
        text.insert (text.find ("<VINDRA") + 7, attributes);
    }
    else
    {
        const auto from = text.find ("namn=\"") + 6;
        const auto to = text.find ('"', from);
        const std::string letter = filling == Filling::referencesName ? "&#229;" : "\xc3\xa5";
        std::string name;
        while (text.size() - (to - from) + name.size() + letter.size() <= size)
            name += letter;
        text.replace (from, to - from, name);
    }

    juce::MemoryBlock out;
    juce::MemoryOutputStream stream (out, false);
    stream.write ("VC2!", 4);
    stream.writeInt ((int) text.size());
    stream.write (text.data(), text.size());
    stream.writeByte (0);
    return out;
}
} // namespace

static void BM_RestoreFilledState (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto blob = stateFilledWith ((size_t) state.range (0), (Filling) state.range (1));
    VindraProcessor target;
    for (auto _ : state)
        target.setStateInformation (blob.getData(), (int) blob.getSize());
    state.counters["bytes"] = (double) blob.getSize();
}
BENCHMARK (BM_RestoreFilledState)
    ->ArgsProduct ({ { 128, 512, 1024, 2048, 4096 }, { 0, 1, 2 } })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);
