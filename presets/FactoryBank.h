#pragma once

#include "Preset.h"

#include <cstdint>

namespace vn::presetgen
{
/** One generated category: its name (UTF-8), number of programs and seed salt. */
struct CategoryInfo
{
    const char* name;
    int count;
    uint32_t salt;
};

/** The 14 categories in bank order; entry c is category number c (INIT draws nothing). */
extern const CategoryInfo kCategories[14];

/** Appends the generated programs, INIT first, then each category in bank order. */
void build (std::vector<Preset>& bank);

/** Appends " 2", " 3" ... to the second, third ... program that carries a generated name. */
void makeNamesUnique (std::vector<Preset>& bank);
} // namespace vn::presetgen
