#pragma once

// Loops built a second time for a wider instruction set are chosen once, at run time.
#if defined(__x86_64__) || defined(__i386__)
    // AVX2 only: no FMA, so products and sums round exactly as in the baseline build.
    #define VINDRA_WIDE_TARGET [[gnu::target ("avx2")]]
    // The widest loops: AVX-512 (foundation and the double/quad word extensions) with AVX2.
    #define VINDRA_WIDEST_TARGET [[gnu::target ("avx2,avx512f,avx512dq")]]
#else
    #define VINDRA_WIDE_TARGET
    #define VINDRA_WIDEST_TARGET
#endif

namespace vn
{
/** True when the processor runs AVX2 code (checked once per process). */
inline bool cpuHasAvx2() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool has = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") != 0;
    }();
    return has;
#else
    return false;
#endif
}

/** True when the processor (and the system, which must save the wider registers) runs
    AVX-512F and AVX-512DQ code (checked once per process). */
inline bool cpuHasAvx512() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool has = []
    {
        __builtin_cpu_init();
        return cpuHasAvx2() && __builtin_cpu_supports ("avx512f") != 0 && __builtin_cpu_supports ("avx512dq") != 0;
    }();
    return has;
#else
    return false;
#endif
}
} // namespace vn
