// The installed bundle, as every host reads it (manifest, plug-in, editor and preset files),
// checked by lv2_validate against the LV2 specifications.

#include "ProcessTools.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <sstream>

namespace
{
// One error from the report: its message and the two indented lines that follow it.
struct ValidationError
{
    std::string message, subject, predicate;
};

/** lv2_validate's report: "error: <message>" followed by the indented subject, predicate, object. */
std::vector<ValidationError> parseErrors (const std::string& report)
{
    std::vector<ValidationError> errors;
    std::istringstream lines (report);
    std::vector<std::string> all;
    for (std::string line; std::getline (lines, line);)
        all.push_back (line);
    // Returns line i without its seven-space indent, or an empty string when the line is past the
    // end or not indented that way, so an error on the last line gets an empty subject and
    // predicate.
    auto field = [&] (size_t i) { return i < all.size() && all[i].rfind ("       ", 0) == 0 ? all[i].substr (7) : std::string(); };
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].rfind ("error: ", 0) == 0)
            errors.push_back ({ all[i].substr (7), field (i + 1), field (i + 2) });
    return errors;
}

std::vector<std::string> ttlFiles (const std::string& folder)
{
    std::vector<std::string> files;
    // A folder that cannot be opened yields no files, which then fails the count check.
    if (DIR* dir = ::opendir (folder.c_str()))
    {
        while (const dirent* entry = ::readdir (dir))
            if (std::string name = entry->d_name; name.size() > 4 && name.compare (name.size() - 4, 4, ".ttl") == 0)
                files.push_back (folder + "/" + name);
        ::closedir (dir);
    }
    return files;
}
} // namespace

TEST (BundleValidation, LvTwoValidateFindsNoError)
{
    const auto files = ttlFiles (VINDRA_BUNDLE_DIR);
    // Any extra or missing .ttl file stops the test before lv2_validate runs.
    ASSERT_EQ (files.size(), 4u) << "manifest, dsp, ui and presets";

    std::vector<std::string> args { "lv2_validate" };
    args.insert (args.end(), files.begin(), files.end());
    // mkstemp fills in the XXXXXX in place, so log then names the created file; the descriptor is
    // closed because the child writes to that path.
    char log[] = "/tmp/vindra-validate-XXXXXX";
    const int fd = ::mkstemp (log);
    ASSERT_GE (fd, 0);
    ::close (fd);
    proctools::Child validate (args, {}, log);
    const auto status = validate.waitFor (std::chrono::seconds (120));
    const auto report = proctools::readFile (log);
    ::unlink (log);
    // No status means the 120-second wait ran out; a death by signal fails too.
    ASSERT_TRUE (status.has_value() && WIFEXITED (*status)) << report;
    ASSERT_NE (report.find ("Found "), std::string::npos) << "no summary from lv2_validate:\n" << report;

    // Each parsed error is its own failure, so every error is listed, not only the first.
    for (const auto& e : parseErrors (report))
        ADD_FAILURE() << e.message << "\n  " << e.subject << "\n  " << e.predicate;
    // The summary check above ensures "Found " is present, so rfind cannot return npos here.
    EXPECT_NE (report.find ("Found 0 errors"), std::string::npos) << report.substr (report.rfind ("Found "));
}
