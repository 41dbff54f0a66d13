#pragma once

#include <juce_core/juce_core.h>

namespace vn
{
/** The user's music folder: the first XDG_MUSIC_DIR entry of <home>/.config/user-dirs.dirs that
    names an existing directory, else <home>/Music (whether it exists or not). */
juce::File findMusicFolder (const juce::File& home);

/** <music folder>/Zelmora/VINDRA Presets for the given home directory. Not created here. */
juce::File userSoundFolder (const juce::File& home);

/** The same for the home directory of this process ($HOME). */
juce::File userSoundFolder();

/** A file name stem made from a name the user typed, safe to use inside the user folder:
    path separators, control and reserved characters and leading dots and tildes are replaced, the
    length is capped. Empty when nothing usable is left. */
juce::String safeSoundFileStem (const juce::String& typed);

/** The name a sound saved under the typed name gets: the stem made from the typed name, else from
    the current sound's name, else "VINDRA". Never empty. */
juce::String savedSoundStem (const juce::String& typed, const juce::String& currentName);

/** Extension of user sound files, with its dot. */
inline const char* userSoundExtension() { return ".vindra"; }
} // namespace vn
