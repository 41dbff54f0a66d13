/*
 * Pairs each drive shape with the text the host shows; the static_assert holds row i at enumerator
 * i, so a parameter index converts straight to DriveShape.
 */
#pragma once

#include "engine/choices/ChoiceList.h"

#include <cstdint>
#include <iterator>

namespace vn
{
/** Drive shapes of the "driv_typ" choice. */
enum class DriveShape : int32_t
{
    off,
    tube,
    fold,
    crush,
    rectify
};

constexpr Choice<DriveShape> driveShapeChoices[] = {
    { DriveShape::off, "AV" },
    { DriveShape::tube, "RÖR" },
    { DriveShape::fold, "VIK" },
    { DriveShape::crush, "KROSS" },
    { DriveShape::rectify, "LIKRIKT" },
};
static_assert (coversInOrder (driveShapeChoices, DriveShape::rectify));
constexpr int numDriveShapes = (int) std::size (driveShapeChoices);
} // namespace vn
