#pragma once

// A home folder of the test's own, so that no test reads or writes the user's settings file or
// music folder.

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>

namespace hometest
{
/** A fresh empty folder made $HOME for the life of the object; then HOME is as it was (unset if
    it was) and the folder is gone. ctest runs tests as parallel processes: the process id keeps
    their homes apart. */
struct ScopedHome
{
    explicit ScopedHome (const juce::String& prefix)
    {
        dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile (prefix + juce::String ((int) ::getpid()), {}, false);
        dir.createDirectory();
        if (const char* old = std::getenv ("HOME"))
            previous = old;
        ::setenv ("HOME", dir.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedHome()
    {
        if (previous)
            ::setenv ("HOME", previous->c_str(), 1);
        else
            ::unsetenv ("HOME");
        dir.deleteRecursively();
    }

    ScopedHome (const ScopedHome&) = delete;
    ScopedHome& operator= (const ScopedHome&) = delete;

    /** Writes the user-directories file (~/.config/user-dirs.dirs), where the music folder is found. */
    bool writeUserDirs (const juce::String& text) const
    {
        return dir.getChildFile (".config").createDirectory() && dir.getChildFile (".config/user-dirs.dirs").replaceWithText (text);
    }

    juce::File dir;
    std::optional<std::string> previous;
};
} // namespace hometest
