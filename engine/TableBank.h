#pragma once

#include "engine/choices/Wavetable.h"

#include <memory>
#include <vector>

namespace vn
{
/** The wavetables (Wavetable) x 64 frames x 10 band-limited levels, built once and shared read-only.

    Sample n of level k of frame f of table t is tables[t].data[tables[t].offset[f][k] + n].
    Level k holds one cycle of levelLength (k) samples with harmonics 1 to 512 >> k only.
*/
struct TableBank
{
    static constexpr int numTables = numWavetables;
    static constexpr int numFrames = 64;
    static constexpr int numLevels = 10;
    static constexpr int frameSize = 4288;

    struct Table
    {
        const char* name = nullptr; // UTF-8, static storage
        std::vector<float> data;
        int offset[numFrames][numLevels] = {};
    };

    Table tables[numTables];

    /** The live bank, built on first use under a process-wide lock; freed with its last holder. */
    static std::shared_ptr<const TableBank> get();

    /** Builds the whole bank, on several threads where the machine has cores to spare; use get()
        instead, which shares one bank between all holders. */
    TableBank();

    static constexpr int levelLength (int level) noexcept { return level < 5 ? 2048 >> level : 64; }
    static constexpr int highestHarmonic (int level) noexcept { return 512 >> level; }

private:
    /** Builds table t alone (its own seed and scratch): safe beside the building of the others. */
    void buildTable (int t);
};
} // namespace vn
