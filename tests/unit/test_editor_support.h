#pragma once

// Shared by the editor tests: a temporary home folder (so no test touches the real settings file
// or music folder), the process-wide language flags restored afterwards, and a message pump.

#include "core/VindraProcessor.h"
#include "editor/lang/Sprak.h"
#include "test_home_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>
#include <memory>
#include <optional>
#include <string>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace editortest
{
inline juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

inline void pumpMessages()
{
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i) {}
}

class TempHome : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedEnglish = sprak::lage();
        savedLoaded = sprak::laddat();
        scopedHome.emplace ("vindra_editor_home_");
        home = scopedHome->dir;
        ASSERT_TRUE (home.isDirectory());
        sprak::sattHemkatalog (home);
    }

    void TearDown() override
    {
        pumpMessages();   // nothing queued may outlive the test's objects unnoticed
        sprak::sattHemkatalog ({});
        scopedHome.reset();
        sprak::lage() = savedEnglish;
        sprak::laddat() = savedLoaded;
    }

    bool writeUserDirs (const juce::String& text) const { return scopedHome->writeUserDirs (text); }

    void writeLanguage (const char* value)
    {
        juce::PropertiesFile settings (sprak::installningsFil(), sprak::installningar());
        settings.setValue ("sprak", value);
        ASSERT_TRUE (settings.saveIfNeeded());
    }

    juce::String storedLanguage() const
    {
        juce::PropertiesFile settings (sprak::installningsFil(), sprak::installningar());
        return settings.getValue ("sprak", {});
    }

    std::optional<hometest::ScopedHome> scopedHome;
    juce::File home;
    bool savedEnglish = false, savedLoaded = false;
};

// A temporary home with the language table loaded and Swedish, the texts the tests compare with.
class SwedishHome : public TempHome
{
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        sprak::laddat() = true;
        sprak::lage() = false;
    }
};

// A processor and one view built on it (a panel or a page) in Swedish; the view goes before the
// processor it refers to, and both before the home.
template <typename View>
class ProcessorView : public SwedishHome
{
protected:
    void SetUp() override
    {
        SwedishHome::SetUp();
        proc = std::make_unique<VindraProcessor>();
        view = std::make_unique<View> (*proc);
    }

    void TearDown() override
    {
        view.reset();
        proc.reset();
        SwedishHome::TearDown();
    }

    std::unique_ptr<VindraProcessor> proc;
    std::unique_ptr<View> view;
};
} // namespace editortest
