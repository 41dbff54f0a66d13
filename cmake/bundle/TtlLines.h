#pragma once

// Line-level reading and writing of the Turtle files the framework generates. The generator's
// layout is fixed (one statement part per line, tabs for nesting), so the edits work on whole
// lines and each one checks that its anchor was found.

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace bundle
{
using Lines = std::vector<std::string>;

inline Lines readLines (const std::string& path)
{
    std::ifstream in (path);
    if (! in)
        throw std::runtime_error ("cannot read " + path);
    Lines lines;
    for (std::string line; std::getline (in, line);)
        lines.push_back (line);
    return lines;
}

inline void writeLines (const std::string& path, const Lines& lines)
{
    std::ostringstream text;
    for (const auto& line : lines)
        text << line << '\n';
    std::ofstream out (path);
    out << text.str();
    if (! out)
        throw std::runtime_error ("cannot write " + path);
}

inline bool startsWith (const std::string& s, const std::string& prefix) { return s.rfind (prefix, 0) == 0; }

/** Stops the build when the generated text no longer has the shape these edits expect. */
inline void expect (bool condition, const std::string& what)
{
    if (! condition)
        throw std::runtime_error ("unexpected generated ttl: " + what);
}
} // namespace bundle
