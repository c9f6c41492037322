/*
 * Tests WavelengthGrid and ResampleProfile directly, without running the tool. The grid must start
 * at the smaller end in whole steps, land exactly on decimal points and refuse ranges it can't
 * make. Resampling must interpolate each channel linearly onto the grid and carry saturation marks
 * across. It must also handle repeated wavelengths, relative profiles and empty profiles.
 */
#include "cli/Resample.h"

#include "common/UserError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace fm {
namespace {

TEST(Resample, GridRunsFromTheSmallerEndInWholeSteps)
{
    struct GridCase {
        const char* title;
        double first, last, step;
        std::vector<double> expected;
    };
    // With 450.5 as the end, 475 would lie past it; a step of 5 over a range of 1 keeps only the
    // start.
    const GridCase cases[] = {
        {"rising", 400, 800, 100, {400, 500, 600, 700, 800}},
        {"falling ends give the same grid", 800, 400, 100, {400, 500, 600, 700, 800}},
        {"last point not beyond the end", 400, 450.5, 25, {400, 425, 450}},
        {"step wider than the range", 400, 401, 5, {400}},
        {"fractional start", 400.25, 401.5, 0.25, {400.25, 400.5, 400.75, 401, 401.25, 401.5}},
    };
    for (const GridCase& c : cases)
        EXPECT_EQ(WavelengthGrid(c.first, c.last, c.step), c.expected) << c.title;
}

TEST(Resample, DecimalStepsReachTheEndWithoutDrift)
{
    // 0.1 is not exact in binary; the grid still ends at 800 and its points read as the decimals they mean.
    const std::vector<double> grid = WavelengthGrid(400, 800, 0.1);
    // (800 − 400) / 0.1 + 1 = 4001 points; exact equality requires each point to be the double
    // that the decimal literal gives.
    ASSERT_EQ(grid.size(), 4001u);
    EXPECT_EQ(grid[1], 400.1);
    EXPECT_EQ(grid[3], 400.3);
    EXPECT_EQ(grid[2999], 699.9);
    EXPECT_EQ(grid.back(), 800);
}

TEST(Resample, RefusesGridsItCannotMake)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Equal ends, an infinite end, a NaN start, and finite numbers that would make a grid of
    // 2,000,001 points at step 0.5.
    const double cases[][3] = {{500, 500, 1}, {400, inf, 1}, {std::nan(""), 800, 1}, {0, 1e6, 0.5}};
    for (const auto& c : cases)
        EXPECT_THROW(WavelengthGrid(c[0], c[1], c[2]), UserError) << c[0] << ' ' << c[1] << ' ' << c[2];
}

// Gives each channel a distinct multiple of y (R = y, G = 2y, B = −y, All = y + 1), so a channel
// mixed up with another would show; relative profiles fill only All.
ProfileSeries profileOf(const std::vector<double>& x, const std::vector<double>& y, bool relative = false)
{
    ProfileSeries profile;
    for (size_t i = 0; i < x.size(); ++i) {
        if (!relative) {
            profile.R.AddXY(x[i], y[i]);
            profile.G.AddXY(x[i], 2 * y[i]);
            profile.B.AddXY(x[i], -y[i]);
        }
        profile.All.AddXY(x[i], y[i] + 1);
    }
    return profile;
}

std::vector<double> xs(const Series& s)
{
    std::vector<double> v;
    for (const SeriesPoint& p : s.Points())
        v.push_back(p.x);
    return v;
}

std::vector<double> ys(const Series& s)
{
    std::vector<double> v;
    for (const SeriesPoint& p : s.Points())
        v.push_back(p.y);
    return v;
}

TEST(Resample, InterpolatesLinearlyBetweenNeighboursInEitherDirection)
{
    const std::vector<double> grid = {400, 401, 402, 403, 404, 405};
    const std::vector<double> red = {0, 4, 8, 14, 22, 30};
    // The points between 400 and 405 all get 2, since each has a neighbour marked 2; 400 and 405
    // sit on points marked 0.
    const SaturationMarks marks = {0, 2, 2, 2, 2, 0};
    for (bool falling : {false, true}) {
        SCOPED_TRACE(falling ? "falling" : "rising");
        // At 401: 0 + 10 · 1/2.5 = 4; at 403: 10 + 20 · 0.5/2.5 = 14. The falling case reverses
        // only x and y, and the marks {0, 2, 0} read the same either way.
        std::vector<double> x = {400, 402.5, 405};
        std::vector<double> y = {0, 10, 30};
        SaturationMarks saturation = {0, 2, 0};
        if (falling) {
            std::reverse(x.begin(), x.end());
            std::reverse(y.begin(), y.end());
        }
        const ResampledProfile r = ResampleProfile(profileOf(x, y), saturation, 1);
        EXPECT_EQ(xs(r.profile.R), grid);
        EXPECT_EQ(xs(r.profile.All), grid);
        EXPECT_EQ(ys(r.profile.R), red);
        EXPECT_EQ(ys(r.profile.G), (std::vector<double>{0, 8, 16, 28, 44, 60}));
        EXPECT_EQ(ys(r.profile.B), (std::vector<double>{0, -4, -8, -14, -22, -30}));
        EXPECT_EQ(ys(r.profile.All), (std::vector<double>{1, 5, 9, 15, 23, 31}));
        // A grid point on a profile point takes only that point's mark.
        EXPECT_EQ(r.saturation, marks);
    }
}

TEST(Resample, RepeatedWavelengthsAndRelativeProfiles)
{
    // Wavelengths that repeat (a line with more steps than the float wavelengths can tell apart): a grid
    // point on them takes the first in ascending order.
    const ResampledProfile repeated = ResampleProfile(profileOf({400, 400, 401, 401}, {1, 2, 3, 4}), {}, 0.5);
    // Step 0.5 gives 400, 400.5 and 401. 400 takes the first 400's value of 1 and 401 takes 3.
    // 400.5 lies between the last 400 (2) and the first 401 (3), giving 2.5.
    EXPECT_EQ(ys(repeated.profile.R), (std::vector<double>{1, 2.5, 3}));
    EXPECT_TRUE(repeated.saturation.empty());

    // R stays empty, and All = y + 1 runs from 1 to 101 in steps of 25 over 500, 502.5 … 510. Only
    // 510, on the point marked 0, loses the mark.
    const ResampledProfile relative = ResampleProfile(profileOf({500, 510}, {0, 100}, true), {1, 0}, 2.5);
    EXPECT_EQ(relative.profile.R.Count(), 0);
    EXPECT_EQ(ys(relative.profile.All), (std::vector<double>{1, 26, 51, 76, 101}));
    EXPECT_EQ(relative.saturation, (SaturationMarks{1, 1, 1, 1, 0}));

    // An empty profile gives an empty one; wavelengths that are all equal leave no range and are
    // refused, like a grid with equal ends.
    EXPECT_EQ(ResampleProfile(ProfileSeries(), {}, 1).profile.All.Count(), 0);
    EXPECT_THROW(ResampleProfile(profileOf({600, 600, 600}, {1, 2, 3}), {}, 1), UserError);
}

} // namespace
} // namespace fm
