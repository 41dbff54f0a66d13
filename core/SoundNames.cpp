/*
 * Strips the randomise and spin marks from a sound's name and leads a marked name back to the
 * factory program whose name is what remains.
 */
#include "SoundNames.h"

#include "presets/Preset.h"

#include <cstring>

namespace vn
{
juce::String withoutMarks (const juce::String& name)
{
    auto stem = name;
    // Loops until a pass finds no mark, since marks pile up in any order; the length check keeps a
    // name that is only a mark.
    for (bool found = true; found;)
    {
        found = false;
        for (const char* mark : nameMarks)
            if (stem.endsWith (mark) && stem.length() > (int) std::strlen (mark))
            {
                stem = stem.dropLastCharacters ((int) std::strlen (mark));
                found = true;
            }
    }
    return stem;
}

int programOfMarkedName (const juce::String& name, const std::vector<Preset>& bank)
{
    const auto stem = withoutMarks (name);
    // A name that loses no mark leads to no program, even when it equals a program's name.
    if (stem == name)
        return -1;
    for (size_t i = 0; i < bank.size(); ++i)
        if (bank[i].name == stem)
            return (int) i;
    return -1;
}
} // namespace vn
