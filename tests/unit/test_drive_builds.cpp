// The drive shapes in every build of the kernel table: the same bits as each shape's arithmetic
// over one float, on the inputs that take each of its branches.

#include "engine/DriveSteps.h"
#include "engine/Kernels.h"
#include "test_kernels_support.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
using vn::DriveShape;
using vn::driveSteps::Setting;

// Each shape's gain and steps at the lowest amount that drives, low, middle and full amounts.
constexpr float amounts[] = { 0.0002f, 0.013f, 1.0f / 3.0f, 0.5f, 0.77f, 1.0f };

/** The shape over one float, the arithmetic every lane must reproduce. */
float onOneFloat (const Setting& s, float y)
{
    switch (s.shape)
    {
        case DriveShape::tube: return s.tube (y);
        case DriveShape::fold: return s.fold (y);
        case DriveShape::crush: return s.crush (y);
        case DriveShape::rectify: return s.rectify (y);
        case DriveShape::off: return y;
    }
    return y;
}

/** Inputs whose value before the crush's rounding lies exactly halfway between two steps: the
    smallest y where it reaches k + 1/2, found by bisection and kept where it lands exactly. */
std::vector<float> crushHalfways (const vn::driveSteps::Crush& c)
{
    std::vector<float> found;
    const auto before = [&] (float y) { return vn::saturate (y * c.g) * c.steps; };
    const float top = before (1.0e30f);
    for (float k = -std::floor (top) - 0.5f; k < top; k += 1.0f)
    {
        float lo = -1.0e30f, hi = 1.0e30f; // before (lo) < k <= before (hi)
        while (std::nextafter (lo, hi) != hi)
        {
            const float mid = lo / 2.0f + hi / 2.0f;
            (before (mid) < k ? lo : hi) = mid;
        }
        if (before (hi) == k)
            found.push_back (hi);
    }
    return found;
}

/** Inputs for one amount: the edges every shape has, a sweep through the folds and the clip,
    values around each reflection point of the fold, the crush's halfway cases, and noise of
    every magnitude. */
std::vector<float> inputsAt (float amount)
{
    std::vector<float> in = { 0.0f, -0.0f, FLT_TRUE_MIN, -FLT_TRUE_MIN, 1.0e-40f, -1.0e-40f, FLT_MIN, -FLT_MIN,
                              1.0f, -1.0f, std::nextafter (1.0f, 0.0f), std::nextafter (1.0f, 2.0f),
                              std::nextafter (-1.0f, 0.0f), std::nextafter (-1.0f, -2.0f), 0.5f, -0.5f,
                              4.5f, -4.5f, 1.0e30f, -1.0e30f, FLT_MAX, -FLT_MAX, INFINITY, -INFINITY };
    for (int i = -6000; i <= 6000; i += 7)
        in.push_back ((float) i * 0.001f);
    for (const float k : { 1.0f, 3.0f, 5.0f, 7.0f, 9.0f, 11.0f }) // the fold's corners at z = +-k
        for (const float sign : { 1.0f, -1.0f })
        {
            const float y = sign * k / vn::driveSteps::settingAt (DriveShape::fold, amount).fold.g;
            in.insert (in.end(), { std::nextafter (y, 0.0f), y, std::nextafter (y, 2.0f * y) });
        }
    const auto halfways = crushHalfways (vn::driveSteps::settingAt (DriveShape::crush, amount).crush);
    in.insert (in.end(), halfways.begin(), halfways.end());

    std::mt19937 rng (1234);
    std::uniform_real_distribution<float> mantissa (-1.0f, 1.0f);
    std::uniform_int_distribution<int> exponent (-130, 10);
    for (int i = 0; i < 2000; ++i)
        in.push_back (std::ldexp (mantissa (rng), exponent (rng)));
    return in;
}

TEST (DriveBuilds, EveryShapeGivesItsOwnBitsInEveryBuild)
{
    const auto builds = buildsThisProcessorRuns();
    for (const DriveShape shape : { DriveShape::tube, DriveShape::fold, DriveShape::crush, DriveShape::rectify })
        for (const float amount : amounts)
        {
            const Setting s = vn::driveSteps::settingAt (shape, amount);
            const auto in = inputsAt (amount);
            std::vector<float> expected (in.size());
            for (size_t i = 0; i < in.size(); ++i)
                expected[i] = onOneFloat (s, in[i]);

            for (const auto isa : builds)
                // The whole run, and short ones where the tail after the last whole vector counts.
                for (const int n : { (int) in.size(), 1, 7, 15, 17, 33 })
                {
                    const size_t off = in.size() - (size_t) n; // the right channel starts elsewhere
                    std::vector<float> left (in.begin(), in.begin() + n), right (in.begin() + (ptrdiff_t) off, in.end());
                    vn::kernels::table (isa).drive (s, left.data(), right.data(), n);
                    for (int i = 0; i < n; ++i)
                    {
                        ASSERT_EQ (std::memcmp (&left[(size_t) i], &expected[(size_t) i], sizeof (float)), 0)
                            << vn::kernels::name (isa) << " shape " << (int) shape << " amount " << amount << " y " << in[(size_t) i]
                            << ": " << left[(size_t) i] << " != " << expected[(size_t) i];
                        ASSERT_EQ (std::memcmp (&right[(size_t) i], &expected[off + (size_t) i], sizeof (float)), 0)
                            << vn::kernels::name (isa) << " shape " << (int) shape << " amount " << amount << " right, y " << in[off + (size_t) i];
                    }
                }
        }
}

TEST (DriveBuilds, TheCrushMeetsHalfwayCasesAtEveryAmount)
{
    // The table above is only as strong as its inputs: every crush setting must see values that
    // lie exactly between two steps, rounded away from zero on both sides of zero.
    for (const float amount : amounts)
    {
        const auto c = vn::driveSteps::settingAt (DriveShape::crush, amount).crush;
        int up = 0, down = 0;
        for (const float y : crushHalfways (c))
        {
            const float v = vn::saturate (y * c.g) * c.steps;
            EXPECT_EQ (c (y), (v + std::copysign (0.5f, v)) / c.steps) << amount << " " << y;
            (v > 0.0f ? up : down) += 1;
        }
        EXPECT_GT (up, 0) << amount;
        EXPECT_GT (down, 0) << amount;
    }
}
} // namespace
