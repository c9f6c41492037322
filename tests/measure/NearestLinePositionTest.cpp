/*
 * Checks that NearestLinePosition projects a picture point onto the measuring line, rounds it to a
 * step index and gives that step's wavelength. Parameters come from field texts through
 * ReadMeasureParams. The second test ties the result to the x values that ComputeProfile puts on
 * its curve.
 */
#include "measure/calibration/NearestLinePosition.h"

#include "measure/profile/Profile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Reading texts lets ReadMeasureParams derive StepCount and the normal. The wavelengths default to
// 400 to 600 nm.
fm::TMeasureParams lineOf(const char* xs, const char* ys, const char* xe, const char* ye,
                          const char* ls = "400", const char* le = "600")
{
    fm::MeasureFieldTexts texts;
    texts.XS = xs;
    texts.YS = ys;
    texts.XE = xe;
    texts.YE = ye;
    texts.LS = ls;
    texts.LE = le;
    return fm::ReadMeasureParams(texts);
}

struct NearestCase {
    const char* title;
    fm::TMeasureParams params;
    double x, y;
    int64_t index;
    float wavelength;
};

TEST(NearestLinePosition, ProjectsOntoTheLineAndRoundsToAStep)
{
    // 0,0 to 100,0: 100 steps of one pixel and 2 nm.
    const fm::TMeasureParams horizontal = lineOf("0", "0", "100", "0");
    const fm::TMeasureParams falling = lineOf("0", "0", "100", "0", "700", "500");
    // 10,10 to 10,50: 40 steps downwards.
    const fm::TMeasureParams vertical = lineOf("10", "10", "10", "50");
    // Falling: step 25 of 100 goes from 700 nm down 2 nm a step, so 700 - 50 = 650. Vertical: y 30
    // is step 20 of 40, so 400 + 20 * 5 = 500, and x does not matter. Points before the start or
    // past the end clamp to step 0 or 100.
    const NearestCase cases[] = {
        {"on the line", horizontal, 37, 0, 37, 474},
        {"beside the line", horizontal, 37, -25, 37, 474},
        {"between two steps, half to even", horizontal, 36.5, 3, 36, 472},
        {"just past half", horizontal, 36.51, 3, 37, 474},
        {"before the start", horizontal, -20, 5, 0, 400},
        {"beyond the end", horizontal, 130, 5, 100, 600},
        {"falling wavelengths", falling, 25, 9, 25, 650},
        {"vertical", vertical, 90, 30, 20, 500},
        {"start point equal to end point", lineOf("5", "5", "5", "5"), 80, 80, 0, 400},
        {"not a number", horizontal, std::numeric_limits<double>::quiet_NaN(), 0, 0, 400},
    };
    for (const NearestCase& c : cases) {
        SCOPED_TRACE(c.title);
        const fm::LinePosition p = fm::NearestLinePosition(c.params, c.x, c.y);
        EXPECT_EQ(p.index, c.index);
        EXPECT_EQ(p.wavelength, c.wavelength);
    }
}

TEST(NearestLinePosition, GivesThePositionAndWavelengthOfTheProfile)
{
    // A slanted line whose positions and wavelengths are not whole numbers.
    const fm::TMeasureParams params = lineOf("13.3", "7.9", "211.7", "140.2", "387.5", "712.25");
    // Only the profile's x values, its wavelengths, are compared, so the picture's size and
    // content do not matter.
    fm::Bitmap32 bitmap;
    bitmap.SetSize(1, 1);
    const fm::ProfileSeries profile = fm::ComputeProfile(bitmap, params).curves;
    ASSERT_EQ(profile.All.Count(), params.StepCount + 1);
    for (int64_t i = 0; i <= params.StepCount; i += 7) {
        // The step's point is offset 3 pixels along the normal, which must leave the step
        // unchanged.
        const long double t = static_cast<long double>(i) / params.StepCount;
        const double x = static_cast<double>(params.XS + t * (params.XE - params.XS));
        const double y = static_cast<double>(params.YS + t * (params.YE - params.YS));
        const fm::LinePosition p =
            fm::NearestLinePosition(params, x + 3 * params.NormalX, y + 3 * params.NormalY);
        EXPECT_EQ(p.index, i);
        // Exact equality: the wavelength must match the profile's x value bit for bit.
        EXPECT_EQ(static_cast<double>(p.wavelength), profile.All.XValue(static_cast<int>(i))) << i;
    }
}

} // namespace
