#pragma once

// The loops that are built once per instruction set, gathered in one table per build. Each build
// lives in files compiled for its set alone (their flags come from one CMake function,
// vindra_instruction_set_sources); the widest build the processor runs is chosen once, when the
// library loads, and every call goes through that table. All builds give the same bits: they
// differ in speed only, so tests and benchmarks may pick any of them by hand (use, Scoped), and
// so may the environment variable VINDRA_ISA ("portable", "avx2", "avx512") at load time
// (engine/IsaChoice.h; a value that is not followed is reported once on stderr).
#include "engine/IsaChoice.h"

namespace vn::osc
{
struct Chamber;
struct NoiseVoice;
}

namespace vn::filterLanes
{
struct Kernels;
}

namespace vn::driveSteps
{
struct Setting;
}

namespace vn::kernels
{
struct Table
{
    Isa isa;

    /** osc::chamber, osc::blendFrames, and the hub's sine over len samples of the phases
        start + (done + s + 1) x step (osc::hub). */
    void (*chamber) (const osc::Chamber& c, const double* start, int done, double* phases, const float* pm, int len,
                     float* outL, float* outR, float* sum) noexcept;
    void (*blendFrames) (const float* frame0, const float* frame1, float mix, int size, float* cycle) noexcept;
    void (*hubWave) (double start, double step, int done, int len, float* out) noexcept;

    /** The voice filters across voices, per filter type (FilterLaneBlock.h). */
    const filterLanes::Kernels* filterLanes;

    /** osc::noiseVoices. */
    void (*noiseVoices) (const osc::NoiseVoice* voices, int count, int len) noexcept;

    /** The drive's shape over n samples of both channels in place (DriveSteps.h). */
    void (*drive) (const driveSteps::Setting& s, float* left, float* right, int n) noexcept;
};

/** True when this library holds the build and the processor (and the system) runs it. */
bool runs (Isa isa) noexcept;

/** The build's table; call it only where runs (isa). */
const Table& table (Isa isa) noexcept;

/** The table every call goes through. */
const Table& active() noexcept;

/** Makes every call go through isa's build from now on; false, and nothing changes, where the
    processor does not run it. Harmless while audio renders: every build gives the same bits. */
bool use (Isa isa) noexcept;

/** Uses a build for the lifetime of the object, then the one before again. */
class Scoped
{
public:
    explicit Scoped (Isa isa) noexcept;
    ~Scoped();
    Scoped (const Scoped&) = delete;
    Scoped& operator= (const Scoped&) = delete;

    /** False where the processor does not run the build (the one before stays in use). */
    bool engaged() const noexcept { return ok; }

private:
    Isa before;
    bool ok;
};
} // namespace vn::kernels
