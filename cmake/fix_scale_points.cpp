// The framework writes the scale points of choice and toggle parameters as normalised values
// (i / (n - 1)), although their range and the values hosts send are plain (0 .. n - 1).
// This build step rewrites each scale point's rdf:value in dsp.ttl into the plain value it
// stands for, so a host that offers the labelled values sets the right choice.

#include <cmath>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: fix_scale_points dsp.ttl\n";
        return 2;
    }
    std::ifstream in (argv[1]);
    if (! in)
    {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 1;
    }
    const std::regex minimum (R"(lv2:minimum ([-0-9.e]+))"), maximum (R"(lv2:maximum ([-0-9.e]+))");
    const std::regex value (R"(^(\s*rdf:value )([-0-9.e]+)(.*)$)");
    std::ostringstream out;
    double lo = 0.0, hi = 1.0;
    std::string line;
    std::smatch m;
    while (std::getline (in, line))
    {
        if (line.rfind ("plug:", 0) == 0)
            lo = 0.0, hi = 1.0;
        else if (std::regex_search (line, m, minimum))
            lo = std::stod (m[1]);
        else if (std::regex_search (line, m, maximum))
            hi = std::stod (m[1]);
        else if (std::regex_match (line, m, value))
            line = m[1].str() + std::to_string ((long) std::lround (lo + std::stod (m[2]) * (hi - lo))) + m[3].str();
        out << line << '\n';
    }
    in.close();
    std::ofstream (argv[1]) << out.str();
    return 0;
}
