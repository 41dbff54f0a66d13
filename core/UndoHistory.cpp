/*
 * Keeps a bounded stack of whole-sound snapshots; each change republishes the size, so count() on
 * other threads follows the vector.
 */
#include "UndoHistory.h"

namespace vn
{
void UndoHistory::push (UndoEntry entry)
{
    entries.push_back (std::move (entry));
    // With capacity 24, the 25th push erases the oldest entry at the front.
    if ((int) entries.size() > capacity)
        entries.erase (entries.begin());
    published = (int) entries.size();
}

bool UndoHistory::pop (UndoEntry& out)
{
    if (entries.empty())
        return false;
    out = std::move (entries.back());
    entries.pop_back();
    published = (int) entries.size();
    return true;
}

void UndoHistory::clear()
{
    entries.clear();
    published = 0;
}
} // namespace vn
