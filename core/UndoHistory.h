#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <vector>

namespace vn
{
/** One whole sound as it was before an operation changed it: parameter tree, program, name, labels. */
struct UndoEntry
{
    juce::ValueTree params;
    int program = -1;
    int source = -1;
    juce::String name;
    juce::String labels[8];
};

/** Bounded undo history, oldest first. Mutated only under the processor's sound lock; the
    size is also published as an atomic so other threads can ask for emptiness without it. */
class UndoHistory
{
public:
    static constexpr int capacity = 24;

    /** Appends an entry, dropping the oldest beyond the capacity. */
    void push (UndoEntry entry);

    /** Removes and returns the newest entry; false when empty. */
    bool pop (UndoEntry& out);

    void clear();

    size_t size() const noexcept { return entries.size(); }
    bool empty() const noexcept { return entries.empty(); }
    const UndoEntry& operator[] (size_t i) const { return entries[i]; }

    /** Number of entries; safe on any thread. */
    int count() const noexcept { return published.load(); }

private:
    std::vector<UndoEntry> entries;
    std::atomic<int> published { 0 };
};
} // namespace vn
