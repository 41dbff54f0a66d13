#include "UserSounds.h"

namespace vn
{
namespace
{
juce::StringArray splitLines (juce::String text)
{
    text = text.replace ("\r\n", "\n").replace ("\r", "\n");
    return juce::StringArray::fromTokens (text, "\n", {});
}

bool isQuote (juce::juce_wchar c) { return c == '"' || c == '\''; }

juce::File musicDirFromLine (juce::String line, const juce::File& home)
{
    line = line.trimStart();
    if (! line.startsWith ("XDG_MUSIC_DIR"))
        return {};
    line = line.replace ("$HOME", home.getFullPathName());
    if (! line.containsChar ('='))
        return {};
    auto path = line.fromFirstOccurrenceOf ("=", false, false).trim();
    if (path.isNotEmpty() && isQuote (path[0]))
    {
        path = path.substring (1);
        if (path.isNotEmpty() && isQuote (path.getLastCharacter()))
            path = path.dropLastCharacters (1);
    }
    if (path.startsWithChar ('~'))
        path = home.getFullPathName() + path.substring (1);

    // Only absolute paths: a relative one would depend on the host's working directory.
    if (! juce::File::isAbsolutePath (path))
        return {};
    return juce::File (path);
}
} // namespace

juce::File findMusicFolder (const juce::File& home)
{
    const auto dirsFile = home.getChildFile (".config/user-dirs.dirs");
    const auto text = dirsFile.existsAsFile() ? dirsFile.loadFileAsString() : juce::String();

    for (const auto& line : splitLines (text))
    {
        const auto dir = musicDirFromLine (line, home);
        if (dir != juce::File() && dir.isDirectory())
            return dir;
    }
    return home.getChildFile ("Music");
}

juce::File userSoundFolder (const juce::File& home)
{
    return findMusicFolder (home).getChildFile ("Zelmora").getChildFile ("VINDRA Presets");
}

juce::File userSoundFolder()
{
    return userSoundFolder (juce::File::getSpecialLocation (juce::File::userHomeDirectory));
}

juce::String safeSoundFileStem (const juce::String& typed)
{
    // Leaves room for the extension and a temporary suffix within the usual 255-byte limit.
    constexpr size_t maxBytes = 180;

    const auto trimmed = typed.trim();
    juce::String out;
    bool leading = true;
    for (auto p = trimmed.getCharPointer(); ! p.isEmpty(); ++p)
    {
        auto c = *p;
        // A leading dot hides the file; a leading "~" makes the framework read the name as a
        // path in a home folder, outside the user folder.
        const bool unsafeLead = leading && (c == '.' || c == '~');
        leading = unsafeLead;
        if (unsafeLead || c < 0x20 || c == 0x7f || juce::String ("/\\:*?\"<>|").containsChar (c))
            c = '_';
        if (out.getNumBytesAsUTF8() + juce::CharPointer_UTF8::getBytesRequiredFor (c) > maxBytes)
            break;
        out += juce::String::charToString (c);
    }
    out = out.trim();
    return out;
}

juce::String savedSoundStem (const juce::String& typed, const juce::String& currentName)
{
    auto stem = safeSoundFileStem (typed);
    if (stem.isEmpty())
        stem = safeSoundFileStem (currentName);
    return stem.isNotEmpty() ? stem : juce::String ("VINDRA");
}
} // namespace vn
