#pragma once

#include <memory>
#include <vector>

namespace vn
{
/** The 24 wavetables x 64 frames x 10 band-limited levels, built once and shared read-only. */
struct TableBank
{
    static constexpr int numTables = 24;
    static constexpr int numFrames = 64;
    static constexpr int numLevels = 10;
    static constexpr int frameSize = 4288;

    struct Table
    {
        const char* name = nullptr;
        std::vector<float> data;
        int offset[numFrames][numLevels] = {};
    };

    Table tables[numTables];

    /** The live bank, built on first use under a process-wide lock; freed with its last holder. */
    static std::shared_ptr<const TableBank> get();

    TableBank();
};
} // namespace vn
