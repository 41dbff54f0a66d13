/*
 * Carries out the processor's sound operations: seeding the generator, randomise, spin, and saving
 * and loading user sounds. Each operation but seeding takes soundLock, builds its new values and
 * calls pushUndo before it writes any of them. Randomise and spin build their values in a Draft
 * checked by the audition that listener makes on first use; loading builds them from a parsed
 * file. Each operation that succeeds ends with publishSound, given the program number, the source
 * program, the name and eight macro labels.
 */
#include "VindraProcessor.h"

#include "core/SoundAudition.h"
#include "core/SoundOps.h"
#include "core/SoundDocument.h"
#include "core/SoundNames.h"
#include "core/UserSounds.h"
#include "presets/Preset.h"

#include <cmath>
#include <cstdio>

void VindraProcessor::seedRandom (uint32_t seed)
{
    const std::lock_guard<std::recursive_mutex> lock (soundLock);
    // Setting the lowest bit keeps the state nonzero for every seed, including one whose hash is
    // zero.
    rng.state = lowbias32 (seed) | 1u; // xorshift never leaves a zero state
}

vn::soundops::Audition& VindraProcessor::listener()
{
    // Made on first use from apvts and kept, so every later call returns the same audition.
    if (audition == nullptr)
        audition = std::make_unique<vn::soundops::Audition> (apvts);
    return *audition;
}

void VindraProcessor::randomise (const juce::String& section)
{
    // An unknown section returns before the lock and the undo step, so nothing changes.
    if (! vn::soundops::isSection (section))
        return;

    const std::lock_guard<std::recursive_mutex> lock (soundLock);
    // The undo step comes before the draw, so it is taken even when the draw moves nothing.
    pushUndo();
    vn::soundops::Draft sound (apvts);
    auto& ears = listener();
    vn::soundops::randomiseHeard (sound, section, rng, [&ears] (const vn::soundops::Draft& d) { return ears.heard (d); });
    // Only parameters whose drafted value differs from the live one are written.
    for (const auto& [param, value] : sound.changes())
        writeValue (*param, value);

    juce::String name, labels[8];
    {
        // nameLock guards presetName and macroLabels; they are copied here and the lock is
        // released before publishSound.
        const juce::ScopedLock sl (nameLock);
        // A name already ending in the randomised mark keeps it rather than gaining a second; an
        // empty name becomes "(slump)" once trimStart drops the leading space.
        name = presetName.endsWith (vn::randomisedMark) ? presetName : (presetName + vn::randomisedMark).trimStart();
        for (int k = 0; k < 8; ++k)
            labels[k] = macroLabels[k];
    }
    publishSound (-1, sourceProgram.load(), name, labels);   // still made from the same sound
}

void VindraProcessor::spin (float amount)
{
    const auto& programs = bank();
    if (programs.empty())
        return;
    // A NaN or infinite amount becomes 0, so a program is still picked but spun by nothing.
    amount = std::isfinite (amount) ? juce::jlimit (0.0f, 1.0f, amount) : 0.0f;

    const std::lock_guard<std::recursive_mutex> lock (soundLock);
    vn::soundops::Draft sound (apvts);
    auto& ears = listener();
    const auto source = vn::soundops::spinHeard (sound, programs, amount, rng,
                                                 [&ears] (const vn::soundops::Draft& d) { return ears.heard (d); });
    const auto& preset = programs[source];
    // The undo step waits until spinHeard has settled the draft, which has not touched the
    // parameters yet.
    pushUndo();
    for (const auto& [param, value] : sound.changes())
        writeValue (*param, value);

    juce::String labels[8];
    // A program's empty macro names become "MAKRO 1" to "MAKRO 8".
    for (int k = 0; k < 8; ++k)
        labels[k] = preset.macroNames[k].isNotEmpty() ? preset.macroNames[k] : "MAKRO " + juce::String (k + 1);
    // The name comes from the source program, not the current sound, so spin marks never pile up.
    publishSound (-1, (int) source, preset.name + vn::spunMark, labels);
}

bool VindraProcessor::saveUserPreset (const juce::String& name)
{
    const std::lock_guard<std::recursive_mutex> lock (soundLock);

    const auto stem = vn::savedSoundStem (name, getPresetName());

    const auto folder = vn::userSoundFolder();
    // The second check fails when the path exists but is not a folder.
    if (! folder.createDirectory() || ! folder.isDirectory())
        return false;
    const auto target = folder.getChildFile (stem + vn::userSoundExtension());
    // A stem that resolves outside the folder, such as one holding "..", is refused.
    if (target.getParentDirectory() != folder)
        return false;

    auto xml = createStateXml();
    xml->setAttribute ("namn", stem);
    const auto text = xml->toString (juce::XmlElement::TextFormat().singleLine());

    // Write beside the target, then rename over it: the old file survives any failure.
    const auto temp = folder.getNonexistentChildFile (".saving-" + juce::String::toHexString ((int) rng.next()), ".tmp", false);
    bool written = false;
    {
        juce::FileOutputStream out (temp);
        // The stream is flushed and its status checked inside the block, so buffered write errors
        // count; the stream closes at the block's end, before the rename.
        written = out.openedOk() && out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
        out.flush();
        written = written && out.getStatus().wasOk();
    }
    // On any failure the temporary file is removed, no undo step is taken and the sound is not
    // republished.
    if (! written || std::rename (temp.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
    {
        temp.deleteFile();
        return false;
    }

    // Saving writes no parameter values; the undo step covers the change of name and program that
    // publishSound makes.
    pushUndo();
    juce::String labels[8];
    {
        const juce::ScopedLock sl (nameLock);
        for (int k = 0; k < 8; ++k)
            labels[k] = macroLabels[k];
    }
    // From now on the sound is the user's own, the one just saved, as after loading it.
    publishSound (-1, -1, stem, labels);
    return true;
}

void VindraProcessor::loadUserPreset (const juce::File& file)
{
    // A sound file is a few kilobytes; anything far larger is not one.
    if (! file.existsAsFile() || file.getSize() <= 0 || file.getSize() > (juce::int64) vn::maxSoundDocumentBytes)
        return;

    juce::MemoryBlock bytes;
    // The size check above keeps the length in range of the int cast.
    if (! file.loadFileAsData (bytes)
        || ! juce::CharPointer_UTF8::isValidString (static_cast<const char*> (bytes.getData()), (int) bytes.getSize()))
        return;
    const auto xml = vn::parseSoundDocument (static_cast<const char*> (bytes.getData()), bytes.getSize());
    if (xml == nullptr)
        return;

    // Reading and parsing the file happen before the lock; only turning the document into values
    // and writing them are done under soundLock.
    const std::lock_guard<std::recursive_mutex> lock (soundLock);
    auto sound = readSound (*xml);
    if (! sound)
        return;
    // A document without a name takes the file's name without its extension.
    if (sound->name.isEmpty())
        sound->name = file.getFileNameWithoutExtension();

    pushUndo();
    writeValues (sound->values);
    publishSound (-1, -1, sound->name, sound->labels);
}
