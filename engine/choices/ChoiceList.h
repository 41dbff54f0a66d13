#pragma once

#include <cstddef>

// A choice parameter's list, written once: each row names its enumerator beside the text the host
// shows for it. The parameter layout builds its choice texts from these rows, the engine switches
// over the enumerators, and the factory recipes write them by name. Free of the framework, so the
// engine includes them without the parameter layout.
namespace vn
{
/** One entry of a choice list: the enumerator and its choice text (UTF-8). */
template <typename Enum>
struct Choice
{
    Enum value;
    const char* text;
};

/** One entry of a tempo-synced choice: the enumerator, its choice text and its length in beats
    (quarter notes). */
template <typename Enum>
struct NoteChoice
{
    Enum value;
    const char* text;
    double beats;
};

/** The plain value of a choice parameter that selects `choice`. */
template <typename Enum>
constexpr float choiceValue (Enum choice) noexcept
{
    return (float) choice;
}

/** True when row i holds enumerator i for every row and the last row holds `last`: the list is
    the whole enum in its order, so an index from the parameter is the enumerator. */
template <typename Row, size_t N, typename Enum>
constexpr bool coversInOrder (const Row (&rows)[N], Enum last) noexcept
{
    for (size_t i = 0; i < N; ++i)
        if ((size_t) rows[i].value != i)
            return false;
    return (size_t) last == N - 1;
}
} // namespace vn
