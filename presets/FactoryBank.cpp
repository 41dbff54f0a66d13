#include "Preset.h"

namespace vn
{
// Placeholder: the generated bank replaces this empty list.
const std::vector<Preset>& presets()
{
    static const std::vector<Preset> bank;
    return bank;
}
} // namespace vn
