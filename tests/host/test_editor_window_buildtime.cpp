// The framework's build-time tool loads the plug-in and creates its editor to write ui.ttl, on
// build machines without a display. This test repeats that step in a fresh process without a
// display and with an empty home folder: the editor must come and go cleanly, leave the home
// folder untouched, and the written ui.ttl must offer resizing.

#include "ProcessTools.h"

#include <gtest/gtest.h>

#include <lv2/core/lv2.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace
{
constexpr const char* recallVariable = "VINDRA_TEST_RECALL_LIBRARY";

// Runs in the re-started test binary, before any test: does what the build-time tool does.
int recallTurtle (const char* libraryPath)
{
    struct RecallFeature
    {
        int (*doRecall) (const char*);
    };

    void* handle = ::dlopen (libraryPath, RTLD_LAZY);
    if (handle == nullptr)
        return 2;
    auto* getDescriptor = reinterpret_cast<const LV2_Descriptor* (*) (uint32_t)> (::dlsym (handle, "lv2_descriptor"));
    const auto* descriptor = getDescriptor != nullptr ? getDescriptor (0) : nullptr;
    if (descriptor == nullptr || descriptor->extension_data == nullptr)
        return 3;
    const auto* recall = static_cast<const RecallFeature*> (descriptor->extension_data ("https://lv2-extensions.juce.com/turtle_recall"));
    if (recall == nullptr || recall->doRecall == nullptr)
        return 4;
    return recall->doRecall (libraryPath);
}

const int recallChild = []
{
    if (const char* library = std::getenv (recallVariable))
        ::_exit (recallTurtle (library));
    return 0;
}();

using proctools::exists;
using proctools::readFile;

TEST (EditorBuildTime, HeadlessEditorWritesAResizableUiAndTouchesNothing)
{
    const proctools::WorkFolder folder ("vindra_buildtime_");
    ASSERT_TRUE (folder.valid());
    const std::string work = folder.path, home = folder.home, bundle = work + "/VINDRA.lv2";
    ASSERT_EQ (::mkdir (bundle.c_str(), 0755), 0);
    const std::string library = bundle + "/libVINDRA.so";
    ASSERT_EQ (std::system (("cp '" VINDRA_BUNDLE_DIR "/libVINDRA.so' '" + library + "'").c_str()), 0);

    const pid_t child = ::fork();
    if (child == 0)
    {
        // No display, as on a build machine. Not an unset DISPLAY: the framework then falls back to
        // ":0", which during a parallel test run may be another test's short-lived X server.
        ::setenv ("DISPLAY", ":9999", 1);
        ::unsetenv ("WAYLAND_DISPLAY");
        ::setenv ("HOME", home.c_str(), 1);
        ::setenv (recallVariable, library.c_str(), 1);
        const char* argv[] = { "/proc/self/exe", "--gtest_list_tests", nullptr };
        ::execv ("/proc/self/exe", const_cast<char**> (argv));
        ::_exit (127);
    }

    int status = 0;
    ASSERT_EQ (::waitpid (child, &status, 0), child);
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << "status " << status;

    const auto ui = readFile (bundle + "/ui.ttl");
    const auto optional = ui.find ("lv2:optionalFeature");
    ASSERT_NE (optional, std::string::npos) << ui;
    EXPECT_EQ (ui.find ("ui:resize", optional), ui.find_first_not_of ("\t\n ", optional + std::string ("lv2:optionalFeature").size()))
        << "the first optional feature is the resize feature:\n" << ui;
    EXPECT_EQ (ui.find ("ui:noUserResize", optional), std::string::npos) << ui;

    // No settings file, no user sound folder: the home folder stays empty.
    EXPECT_FALSE (exists (home + "/Music")) << "user folder made at build time";
    EXPECT_FALSE (exists (home + "/.config/Zelmora")) << "settings written at build time";
}
} // namespace
