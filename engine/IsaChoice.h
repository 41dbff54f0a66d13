#pragma once

// Which vector build the engine runs: the widest one the processor runs, unless the environment
// variable VINDRA_ISA names another build the processor runs (for measurements: all builds give
// the same bits). The rule is pure and lives here alone, so that the library (Kernels.cpp, once
// when it loads) and the host speed tool (which runs the plug-in through lilv and cannot ask it)
// apply the same one.

#include <cstring>
#include <string>

namespace vn::kernels
{
enum class Isa
{
    portable,
    avx2,  // AVX2 alone: no fused multiply-add
    avx512 // AVX-512 F and DQ, with AVX2
};

constexpr Isa allIsas[] = { Isa::portable, Isa::avx2, Isa::avx512 };

/** "portable", "avx2", "avx512": the names VINDRA_ISA takes. */
constexpr const char* name (Isa isa) noexcept
{
    switch (isa)
    {
        case Isa::portable: return "portable";
        case Isa::avx2: return "avx2";
        case Isa::avx512: return "avx512";
    }
    return "?";
}

/** True when the processor (and the system, which must save the wider registers) runs the build.
    The vector builds exist only for x86. */
inline bool processorRuns (Isa isa) noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    const bool avx2 = __builtin_cpu_supports ("avx2") != 0;
    switch (isa)
    {
        case Isa::portable: return true;
        case Isa::avx2: return avx2;
        case Isa::avx512: return avx2 && __builtin_cpu_supports ("avx512f") != 0 && __builtin_cpu_supports ("avx512dq") != 0;
    }
    return false;
#else
    return isa == Isa::portable;
#endif
}

/** How the choice met what VINDRA_ISA asked. */
enum class Asked
{
    nothing,    // unset or empty: the widest build
    followed,   // a build the processor runs: that build
    unknown,    // no build has that name: the widest build
    notRunHere  // a build the processor does not run: the widest build
};

struct IsaChoice
{
    Isa isa;
    Asked asked;
};

/** The build to run for VINDRA_ISA's value (null when unset), where runs (isa) says whether the
    processor runs a build. */
template <typename Runs>
IsaChoice chooseIsa (const char* asked, Runs&& runs) noexcept
{
    Isa widest = Isa::portable;
    for (const Isa isa : allIsas)
        if (runs (isa))
            widest = isa;
    if (asked == nullptr || *asked == '\0')
        return { widest, Asked::nothing };
    for (const Isa isa : allIsas)
        if (std::strcmp (asked, name (isa)) == 0)
            return runs (isa) ? IsaChoice { isa, Asked::followed } : IsaChoice { widest, Asked::notRunHere };
    return { widest, Asked::unknown };
}

/** What to tell the user, once, when the choice did not follow VINDRA_ISA: one line, or nothing. */
inline std::string choiceReport (const IsaChoice& choice, const char* asked)
{
    const std::string value = "VINDRA: VINDRA_ISA=" + std::string (asked != nullptr ? asked : "");
    const std::string running = "; running " + std::string (name (choice.isa)) + ", the widest build this processor runs\n";
    std::string known;
    for (const Isa isa : allIsas)
        known += (known.empty() ? "" : ", ") + std::string (name (isa));
    switch (choice.asked)
    {
        case Asked::nothing:
        case Asked::followed: return {};
        case Asked::unknown: return value + " names no vector build (known: " + known + ")" + running;
        case Asked::notRunHere: return value + " names a build this processor does not run" + running;
    }
    return {};
}
} // namespace vn::kernels
