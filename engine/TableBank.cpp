#include "TableBank.h"

#include <mutex>

// Placeholder bank: silent tables with the final layout until the recipes land.
namespace vn
{
TableBank::TableBank()
{
    static const int starts[numLevels] = { 0, 2048, 3072, 3584, 3840, 3968, 4032, 4096, 4160, 4224 };
    for (auto& t : tables)
    {
        t.data.assign ((size_t) numFrames * frameSize, 0.0f);
        for (int f = 0; f < numFrames; ++f)
            for (int k = 0; k < numLevels; ++k)
                t.offset[f][k] = f * frameSize + starts[k];
    }
}

std::shared_ptr<const TableBank> TableBank::get()
{
    static std::mutex mutex;
    static std::weak_ptr<const TableBank> live;
    const std::lock_guard<std::mutex> lock (mutex);
    auto bank = live.lock();
    if (bank == nullptr)
    {
        bank = std::make_shared<const TableBank>();
        live = bank;
    }
    return bank;
}
} // namespace vn
