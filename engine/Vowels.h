#pragma once

namespace vn
{
/** Formant frequencies in Hz of the five vowels (a, e, i, o, u), shared by the formant filter
    and the wavetable recipes that sweep through them. */
constexpr float vowelFormants[5][3] = { { 800.0f, 1150.0f, 2900.0f },
                                        { 400.0f, 2000.0f, 2550.0f },
                                        { 290.0f, 2250.0f, 3000.0f },
                                        { 450.0f, 800.0f, 2830.0f },
                                        { 325.0f, 700.0f, 2530.0f } };
} // namespace vn
