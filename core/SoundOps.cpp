#include "VindraProcessor.h"

#include "core/SoundDocument.h"
#include "core/UserSounds.h"
#include "presets/Preset.h"

#include <cmath>
#include <cstdio>
#include <map>

namespace
{
/** How one parameter is drawn: from `options` when given, else uniformly in lo..hi (plain units).
    The limits keep every draw audible and musical: no silent levels, no closed filters, no
    endless envelopes, no runaway feedback. */
struct Rule
{
    juce::String id;
    float lo = 0.0f, hi = 1.0f;
    std::vector<float> options;
};

using Card = std::vector<Rule>;

std::vector<float> range (int first, int last)
{
    std::vector<float> out;
    for (int i = first; i <= last; ++i)
        out.push_back ((float) i);
    return out;
}

Card chamberCard (const juce::String& p, float levelLo, float levelHi)
{
    return { { p + "tab", 0, 0, range (0, 23) },     { p + "pos", 0.0f, 1.0f },
             { p + "vrid", 0, 0, range (0, 4) },     { p + "vridm", 0.0f, 0.6f },
             { p + "niva", levelLo, levelHi },       { p + "okt", 0, 0, { -1, 0, 0, 1 } },
             { p + "semi", 0, 0, { 0, 0, 0, 7, 12, -12, 5 } }, { p + "fin", -10.0f, 10.0f },
             { p + "uni", 0, 0, { 1, 1, 2, 3, 5 } }, { p + "det", 0.05f, 0.4f },
             { p + "sprid", 0.3f, 1.0f } };
}

Card envelopeCard (const juce::String& p, bool loop)
{
    Card card { { p + "_a", 0.0005f, 1.0f }, { p + "_d", 0.05f, 3.0f }, { p + "_s", 0.0f, 1.0f }, { p + "_r", 0.05f, 2.0f } };
    if (loop)
        card.push_back ({ p + "_loop", 0, 0, { 0, 1 } });
    return card;
}

Card lfoCard (const juce::String& p)
{
    return { { p + "form", 0, 0, range (0, 6) }, { p + "synk", 0, 0, range (0, 14) },
             { p + "hast", 0.05f, 8.0f },       { p + "om", 0, 0, { 0, 1 } } };
}

Card stepCard()
{
    Card card;
    for (int s = 1; s <= 16; ++s)
        card.push_back ({ "steg_" + juce::String (s), -1.0f, 1.0f });
    card.push_back ({ "steg_takt", 0, 0, range (0, 5) });
    card.push_back ({ "steg_len", 0, 0, { 4, 8, 12, 16 } });
    card.push_back ({ "steg_glid", 0.0f, 0.6f });
    return card;
}

const std::map<juce::String, Card>& cards()
{
    static const std::map<juce::String, Card> table {
        { "a", chamberCard ("a_", 0.55f, 0.9f) },
        { "b", chamberCard ("b_", 0.2f, 0.75f) },
        { "nav", { { "nav_kvot", 0, 0, { 0.5f, 1, 1.5f, 2, 3, 4 } }, { "nav_a", 0.0f, 0.4f }, { "nav_b", 0.0f, 0.4f }, { "b_till_a", 0.0f, 0.3f } } },
        { "brus", { { "brus", 0.0f, 0.2f }, { "brusfarg", 0.2f, 1.0f } } },
        { "driv", { { "driv_typ", 0, 0, range (0, 4) }, { "driv", 0.0f, 0.5f } } },
        // Low-pass kinds (or none) keep the fundamental; cutoffs stay in the open half.
        { "f1", { { "f1_typ", 0, 0, { 0, 1, 2, 2, 6 } }, { "f1_frek", 0.5f, 0.95f }, { "f1_res", 0.0f, 0.6f }, { "f1_env", -0.15f, 0.5f }, { "f1_key", 0.2f, 0.8f } } },
        { "f2", { { "f2_typ", 0, 0, { 0, 0, 1, 2, 5, 6 } }, { "f2_frek", 0.65f, 1.0f }, { "f2_res", 0.0f, 0.5f }, { "f2_env", -0.15f, 0.4f }, { "f2_key", 0.2f, 0.8f }, { "rutt", 0, 0, { 0, 1 } } } },
        { "amp", { { "amp_a", 0.0005f, 0.25f }, { "amp_d", 0.1f, 2.0f }, { "amp_s", 0.5f, 1.0f }, { "amp_r", 0.05f, 1.5f } } },
        { "e2", envelopeCard ("e2", false) },
        { "e3", envelopeCard ("e3", true) },
        { "lfo1", lfoCard ("lfo1_") },
        { "lfo2", lfoCard ("lfo2_") },
        { "steg", stepCard() },
        { "sladdar", {} }, // drawn slot by slot, see randomiseSlots
        { "chorus", { { "ch_hast", 0.1f, 0.7f }, { "ch_djup", 0.1f, 0.8f }, { "ch_mix", 0.0f, 0.5f } } },
        { "delay", { { "dl_tid", 0, 0, range (0, 6) }, { "dl_pingpong", 0, 0, { 0, 1 } }, { "dl_aterk", 0.0f, 0.6f }, { "dl_ton", 0.2f, 0.9f }, { "dl_mix", 0.0f, 0.35f } } },
        { "reverb", { { "rv_storlek", 0.2f, 0.9f }, { "rv_damp", 0.1f, 0.8f }, { "rv_mix", 0.0f, 0.4f } } },
    };
    return table;
}

// Matrix destinations a random slot may reach: levels and pitch are left out so a random
// route never mutes or detunes the sound.
const std::vector<int> slotDestinations { 1, 4, 5, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20, 21, 22, 24, 25, 26 };
constexpr int firstFilterCutoffDest = 13, secondFilterCutoffDest = 15;
constexpr float maxSlotAmount = 0.35f;

const juce::String slumpSuffix (" (slump)"), snurradSuffix (" (snurrad)");
} // namespace

void VindraProcessor::seedRandom (uint32_t seed)
{
    const std::lock_guard<std::recursive_mutex> lock (soundLock);
    rng.state = lowbias32 (seed) | 1u; // xorshift never leaves a zero state
}

void VindraProcessor::randomise (const juce::String& section)
{
    const auto& table = cards();
    const bool all = section == "allt";
    if (! all && table.find (section) == table.end())
        return;

    const std::lock_guard<std::recursive_mutex> lock (soundLock);
    pushUndo();

    auto draw = [this] (const Rule& rule)
    {
        if (auto* param = apvts.getParameter (rule.id))
        {
            const float v = rule.options.empty() ? rule.lo + (rule.hi - rule.lo) * rng.nextFloat()
                                                 : rule.options[(size_t) (rng.nextFloat() * (float) rule.options.size())];
            writeValue (*param, v);
        }
    };
    auto randomiseSlots = [this]
    {
        for (int s = 0; s < vn::numSlots; ++s)
        {
            // About a third of the slots get a route; the rest are switched off.
            const bool on = rng.nextFloat() < 0.35f;
            int source = 0, dest = 0;
            float amount = 0.0f;
            if (on)
            {
                source = 1 + (int) (rng.nextFloat() * 11.0f); // ENV 2 .. AMP-ENV, never a macro
                dest = slotDestinations[(size_t) (rng.nextFloat() * (float) slotDestinations.size())];
                amount = maxSlotAmount * (2.0f * rng.nextFloat() - 1.0f);
                if (dest == firstFilterCutoffDest || dest == secondFilterCutoffDest)
                    amount = std::abs (amount); // never closes a filter
            }
            for (auto [suffix, value] : { std::pair { "kalla", (float) source }, std::pair { "mal", (float) dest }, std::pair { "mangd", amount } })
                if (auto* param = apvts.getParameter (vn::mid (s, suffix)))
                    writeValue (*param, value);
        }
    };

    for (const auto& [key, card] : table)
        if (all || key == section)
        {
            for (const auto& rule : card)
                draw (rule);
            if (key == "sladdar")
                randomiseSlots();
        }

    juce::String name, labels[8];
    {
        const juce::ScopedLock sl (nameLock);
        name = presetName.endsWith (slumpSuffix) ? presetName : (presetName + slumpSuffix).trimStart();
        for (int k = 0; k < 8; ++k)
            labels[k] = macroLabels[k];
    }
    publishSound (-1, name, labels);
}

void VindraProcessor::spin (float amount)
{
    const auto& programs = bank();
    if (programs.empty())
        return;
    amount = std::isfinite (amount) ? juce::jlimit (0.0f, 1.0f, amount) : 0.0f;

    const std::lock_guard<std::recursive_mutex> lock (soundLock);
    const auto& preset = programs[juce::jmin (programs.size() - 1, (size_t) (rng.nextFloat() * (float) programs.size()))];
    pushUndo();
    writeProgramValues (preset);

    // Continuous parameters move in their normalised range; a move may not leave the good
    // limits, except that a program value already outside them stays reachable.
    for (const auto& [key, card] : cards())
        for (const auto& rule : card)
            if (rule.options.empty())
                if (auto* param = apvts.getParameter (rule.id))
                {
                    const float now = param->convertFrom0to1 (param->getValue());
                    const float moved = param->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, param->getValue() + amount * (2.0f * rng.nextFloat() - 1.0f)));
                    writeValue (*param, juce::jlimit (juce::jmin (rule.lo, now), juce::jmax (rule.hi, now), moved));
                }
    for (int s = 0; s < vn::numSlots; ++s)
        if (auto* param = apvts.getParameter (vn::mid (s, "mangd")))
        {
            // Only routes the program made are varied, and never deeper than the program or the
            // randomise limit allow; an unused slot stays silent.
            const float now = param->convertFrom0to1 (param->getValue());
            const float depth = juce::jmax (std::abs (now), maxSlotAmount);
            if (now != 0.0f)
                writeValue (*param, juce::jlimit (-depth, depth, now * (1.0f + amount * (2.0f * rng.nextFloat() - 1.0f))));
        }

    juce::String labels[8];
    for (int k = 0; k < 8; ++k)
        labels[k] = preset.macroNames[k].isNotEmpty() ? preset.macroNames[k] : "MAKRO " + juce::String (k + 1);
    publishSound (-1, preset.name + snurradSuffix, labels);
}

bool VindraProcessor::saveUserPreset (const juce::String& name)
{
    const std::lock_guard<std::recursive_mutex> lock (soundLock);

    auto stem = vn::safeSoundFileStem (name);
    if (stem.isEmpty())
        stem = vn::safeSoundFileStem (getPresetName());
    if (stem.isEmpty())
        stem = "VINDRA";

    const auto folder = vn::userSoundFolder();
    if (! folder.createDirectory() || ! folder.isDirectory())
        return false;
    const auto target = folder.getChildFile (stem + vn::userSoundExtension());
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
        written = out.openedOk() && out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
        out.flush();
        written = written && out.getStatus().wasOk();
    }
    if (! written || std::rename (temp.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
    {
        temp.deleteFile();
        return false;
    }

    pushUndo();
    juce::String labels[8];
    {
        const juce::ScopedLock sl (nameLock);
        for (int k = 0; k < 8; ++k)
            labels[k] = macroLabels[k];
    }
    publishSound (currentProgram.load(), stem, labels);
    return true;
}

void VindraProcessor::loadUserPreset (const juce::File& file)
{
    // A sound file is a few kilobytes; anything far larger is not one.
    constexpr juce::int64 maxFileSize = 1 << 20;
    if (! file.existsAsFile() || file.getSize() <= 0 || file.getSize() > maxFileSize)
        return;

    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes)
        || ! juce::CharPointer_UTF8::isValidString (static_cast<const char*> (bytes.getData()), (int) bytes.getSize()))
        return;
    const auto xml = vn::parseSoundDocument (static_cast<const char*> (bytes.getData()), bytes.getSize());
    if (xml == nullptr)
        return;

    const std::lock_guard<std::recursive_mutex> lock (soundLock);
    auto sound = readSound (*xml);
    if (! sound)
        return;
    if (sound->name.isEmpty())
        sound->name = file.getFileNameWithoutExtension();

    pushUndo();
    writeValues (sound->values);
    publishSound (-1, sound->name, sound->labels);
}
