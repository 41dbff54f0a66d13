// The kernel table: which build runs, VINDRA_ISA's say in it, and picking one by hand.

#include "engine/Kernels.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
using vn::kernels::Isa;

// Takes the last entry of allIsas that runs here, starting from portable; skipped when VINDRA_ISA
// is set, since the variable then decides.
TEST (Kernels, TheWidestBuildTheProcessorRunsIsChosenAtStart)
{
    if (std::getenv ("VINDRA_ISA") != nullptr)
        GTEST_SKIP() << "VINDRA_ISA picks the build";
    Isa widest = Isa::portable;
    for (const auto isa : vn::kernels::allIsas)
        if (vn::kernels::runs (isa))
            widest = isa;
    EXPECT_EQ (vn::kernels::active().isa, widest) << vn::kernels::name (vn::kernels::active().isa) << " runs";
}

TEST (Kernels, ABuildPickedByHandHoldsUntilItsScopeEnds)
{
    const Isa chosen = vn::kernels::active().isa;
    for (const auto isa : vn::kernels::allIsas)
    {
        {
            // Engages only a build that runs here; otherwise the active build stays the one chosen
            // at start.
            const vn::kernels::Scoped use (isa);
            EXPECT_EQ (use.engaged(), vn::kernels::runs (isa)) << vn::kernels::name (isa);
            EXPECT_EQ (vn::kernels::active().isa, use.engaged() ? isa : chosen) << vn::kernels::name (isa);
            if (use.engaged())
            {
                // The active table is the very object table returns, compared by address.
                EXPECT_EQ (&vn::kernels::active(), &vn::kernels::table (isa));
            }
        }
        // Leaving the scope restores the build chosen at start, whether or not the scope engaged.
        EXPECT_EQ (vn::kernels::active().isa, chosen) << vn::kernels::name (isa);
    }
    EXPECT_TRUE (vn::kernels::runs (Isa::portable));
}

using vn::kernels::Asked;

// VINDRA_ISA's rule, on processors that run some of the builds.
TEST (Kernels, VindraIsaPicksABuildTheProcessorRunsAndElseTheWidest)
{
    // Two made-up processors given to chooseIsa as predicates, so the rule is tested without the
    // real processor.
    const auto upToAvx2 = [] (Isa isa) { return isa != Isa::avx512; };
    const auto portableOnly = [] (Isa isa) { return isa == Isa::portable; };
    const struct
    {
        const char* asked;
        bool avx2;   // the processor runs AVX2 (but never AVX-512 here)
        Isa isa;
        Asked how;
    } cases[] = {
        { nullptr, true, Isa::avx2, Asked::nothing },
        { "", true, Isa::avx2, Asked::nothing },
        { "portable", true, Isa::portable, Asked::followed },
        { "avx2", true, Isa::avx2, Asked::followed },
        { "avx512", true, Isa::avx2, Asked::notRunHere },
        { "avx2", false, Isa::portable, Asked::notRunHere },
        { nullptr, false, Isa::portable, Asked::nothing },
        { "auto", true, Isa::avx2, Asked::unknown },
        { "AVX2", true, Isa::avx2, Asked::unknown },
        { "avx2 ", true, Isa::avx2, Asked::unknown },
        { "avx", false, Isa::portable, Asked::unknown },
    };
    for (const auto& c : cases)
    {
        // A label for failure messages, since a null pointer cannot be streamed.
        const char* asked = c.asked != nullptr ? c.asked : "(unset)";
        const auto choice = c.avx2 ? vn::kernels::chooseIsa (c.asked, upToAvx2) : vn::kernels::chooseIsa (c.asked, portableOnly);
        EXPECT_EQ (choice.isa, c.isa) << asked;
        EXPECT_EQ (choice.asked, c.how) << asked;

        // A value that is not followed is told in one line that names it and the build run.
        const auto report = vn::kernels::choiceReport (choice, c.asked);
        if (c.how == Asked::nothing || c.how == Asked::followed)
        {
            EXPECT_EQ (report, "") << asked;
            continue;
        }
        // One line only: the first newline is the last character.
        EXPECT_EQ (report.find ('\n'), report.size() - 1) << report;
        // The value is quoted followed by a space, so "avx2 " shows its trailing space before the
        // next space.
        EXPECT_NE (report.find (std::string ("VINDRA_ISA=") + c.asked + " "), std::string::npos) << report;
        EXPECT_NE (report.find (std::string ("running ") + vn::kernels::name (c.isa) + ","), std::string::npos) << report;
        if (c.how == Asked::unknown)
        {
            EXPECT_NE (report.find ("portable, avx2, avx512"), std::string::npos) << "the known values: " << report;
        }
    }
}

/** What this test program writes on stderr when it starts with VINDRA_ISA set to `value` and
    only lists its tests: what the engine's choice at load says. */
std::string stderrOfAStartWith (const std::string& value)
{
    char self[4096] = {};
    const auto n = ::readlink ("/proc/self/exe", self, sizeof (self) - 1);
    if (n <= 0)
        return "?";
    // Runs this same program just listing its tests; "2>&1 >/dev/null" sends stderr into the pipe
    // and drops stdout. The value sits in single quotes, so it must hold none itself.
    const std::string command = "VINDRA_ISA='" + value + "' '" + std::string (self, (size_t) n) + "' --gtest_list_tests 2>&1 >/dev/null";
    std::string out;
    if (FILE* pipe = ::popen (command.c_str(), "r"))
    {
        char buffer[512];
        for (size_t got; (got = std::fread (buffer, 1, sizeof (buffer), pipe)) > 0;)
            out.append (buffer, got);
        // A nonzero exit status is appended so a failed start shows in the test's message.
        if (::pclose (pipe) != 0)
            out += "(the program failed)";
    }
    return out;
}

size_t countOf (const std::string& text, const std::string& part)
{
    size_t count = 0;
    // The search resumes one past each match, so overlapping occurrences count too.
    for (auto at = text.find (part); at != std::string::npos; at = text.find (part, at + 1))
        ++count;
    return count;
}

TEST (Kernels, AValueOfVindraIsaThatIsNotFollowedIsToldOnceAsTheLibraryLoads)
{
    Isa widest = Isa::portable;
    for (const auto isa : vn::kernels::allIsas)
        if (vn::kernels::runs (isa))
            widest = isa;

    const auto typo = stderrOfAStartWith ("auto");
    // Exactly one mention: the unknown value is reported once as the program starts, not again on
    // later choices.
    EXPECT_EQ (countOf (typo, "VINDRA_ISA=auto"), 1u) << typo;
    EXPECT_NE (typo.find (std::string ("running ") + vn::kernels::name (widest)), std::string::npos) << typo;

    const auto followed = stderrOfAStartWith ("portable");
    // A value that is followed prints nothing that mentions VINDRA_ISA.
    EXPECT_EQ (countOf (followed, "VINDRA_ISA"), 0u) << followed;
}
} // namespace
