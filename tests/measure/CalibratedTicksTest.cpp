// Where the overlay's wavelength marks cross a calibrated line, and the peaks of a measured curve on its own
// wavelengths: both checked against positions worked out from the scale's geometry.
#include "measure/calibration/CalibratedTicks.h"
#include "common/MeasureFixtures.h"
#include "measure/calibration/CurvePeaks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

// A scale of 400 nm + 2 nm per pixel along y = 10, fitted on three points.
fm::Calibration linearScale()
{
    return fm::FitCalibration({{10, 10, 420}, {30, 10, 460}, {50, 10, 500}},
                              fmtest::LineParams(0, 10, 59, 10, 3));
}

TEST(CalibratedTicks, MarksCrossWhereTheScalePutsTheirWavelengths)
{
    const fm::Calibration scale = linearScale();
    // x of a mark on this scale: (nm - 400) / 2. 546 nm lies at x 73, 692 nm at 146.
    const struct {
        const char* name;
        float xs, xe;
        std::vector<double> markX; // the marks the line reaches, in the order of kMarkWavelengths
    } cases[] = {
        {"left to right", 0, 59, {2.5, 18}},      {"right to left", 59, 0, {2.5, 18}},
        {"from 436 nm on", 10, 80, {18, 73}},     {"between the marks", 20, 60, {}},
        {"all four", 0, 150, {2.5, 18, 73, 146}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fm::TMeasureParams line = fmtest::LineParams(c.xs, 10, c.xe, 10, 3);
        const fm::TickPositions ticks = fm::CalibratedTickPositions(scale, line);
        ASSERT_EQ(ticks.size(), c.markX.size());
        for (size_t i = 0; i < ticks.size(); ++i)
            EXPECT_NEAR(ticks[i], (c.markX[i] - c.xs) / (c.xe - c.xs), 1e-5) << i;
    }
    // Across the band the scale says nothing: no ticks.
    EXPECT_TRUE(fm::CalibratedTickPositions(scale, fmtest::LineParams(30, 0, 30, 19, 3)).empty());
}

// Ticks on scales fitted exactly through points of a known polynomial along the axis y = 10 (x = u): on any
// line that runs along the axis, a mark lies where the polynomial reaches it at the line's projection onto
// the axis, found here by halving on the polynomial itself.
TEST(CalibratedTicks, MarksFollowTheScaleOnLinesAlongItsAxis)
{
    struct Case {
        const char* name;
        std::function<double(double)> scale; // nm at u, steady over 0-300
        float xs, ys, xe, ye;                // the line the ticks are drawn on
        size_t marks;                        // of kMarkWavelengths on it
    };
    const auto cubic = [](double u) { return 380 + 1.2 * u - 1e-3 * u * u + 2e-6 * u * u * u; };
    const auto falling = [](double u) { return 720 - 1.1 * u; };
    const double turn = 50 * 3.14159265358979323846 / 180;
    const Case cases[] = {
        {"cubic, along the axis", cubic, 0, 10, 300, 10, 4},
        {"cubic, drawn back", cubic, 300, 10, 0, 10, 4},
        {"cubic, beside the axis", cubic, 0, 25, 300, 25, 4},
        {"cubic, turned 50°", cubic, 0, 10, static_cast<float>(300 * std::cos(turn)),
         static_cast<float>(10 + 300 * std::sin(turn)), 3},
        {"falling", falling, 0, 10, 300, 10, 4},
        {"falling, short", falling, 100, 10, 200, 10, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<fm::CalibrationPoint> points;
        for (double u : {0.0, 100.0, 200.0, 300.0})
            points.push_back({u, 10, c.scale(u)});
        const fm::Calibration fit = fm::FitCalibration(points, fmtest::LineParams(0, 10, 300, 10, 3));
        const fm::TMeasureParams line = fmtest::LineParams(c.xs, c.ys, c.xe, c.ye, 3);
        const fm::TickPositions ticks = fm::CalibratedTickPositions(fit, line);
        const auto wavelengthAt = [&](double t) { return c.scale(c.xs + t * (c.xe - c.xs)); };
        std::vector<double> expected;
        for (const float mark : fm::kMarkWavelengths) {
            const double first = wavelengthAt(0), last = wavelengthAt(1);
            if (mark < std::min(first, last) || mark > std::max(first, last))
                continue;
            double low = 0, high = 1;
            for (int i = 0; i < 60; ++i)
                ((wavelengthAt((low + high) / 2) < mark) == (last > first) ? low : high) = (low + high) / 2;
            expected.push_back((low + high) / 2);
        }
        ASSERT_EQ(expected.size(), c.marks);
        ASSERT_EQ(ticks.size(), expected.size());
        for (size_t i = 0; i < ticks.size(); ++i)
            EXPECT_NEAR(ticks[i], expected[i], 1e-5) << i;
    }
    // Turned further than 60° from the axis, a line gets no ticks.
    const fm::Calibration fit =
        fm::FitCalibration({{0, 10, 400}, {300, 10, 700}}, fmtest::LineParams(0, 10, 300, 10, 3));
    const double steep = 65 * 3.14159265358979323846 / 180;
    EXPECT_TRUE(fm::CalibratedTickPositions(
                    fit, fmtest::LineParams(0, 10, static_cast<float>(300 * std::cos(steep)),
                                            static_cast<float>(10 + 300 * std::sin(steep)), 3))
                    .empty());
}

TEST(CurvePeaks, WavelengthsComeFromTheCurvesOwnScaleBetweenSteps)
{
    // Steps on an uneven scale (as a calibration gives), Gaussian lines at known fractional steps.
    const auto scaleAt = [](double step) { return 380 + 1.5 * step + 0.004 * step * step; };
    const double lineSteps[] = {30.3, 95.7, 160.5};
    fm::Series curve;
    for (int i = 0; i < 200; ++i) {
        double y = 5;
        for (const double at : lineSteps)
            y += 100 * std::exp(-0.5 * std::pow((i - at) / 2.0, 2));
        curve.AddXY(scaleAt(i), y);
    }
    const std::vector<fm::Peak> peaks = fm::FindCurvePeaks(curve, {});
    ASSERT_EQ(peaks.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(peaks[i].Step, lineSteps[i], 0.02) << i;
        // Between steps the wavelength is read linearly off the two neighbours, not off a fitted formula.
        const int below = static_cast<int>(std::floor(peaks[i].Step));
        const double between =
            scaleAt(below) + (peaks[i].Step - below) * (scaleAt(below + 1) - scaleAt(below));
        EXPECT_NEAR(peaks[i].Wavelength, between, 1e-9) << i;
        EXPECT_NEAR(peaks[i].Wavelength, scaleAt(lineSteps[i]), 0.05) << i;
    }

    // Dips of an absorption curve the same way; too short a curve has none.
    fm::Series dips;
    for (int i = 0; i < 120; ++i)
        dips.AddXY(scaleAt(i), 200 - 80 * std::exp(-0.5 * std::pow((i - 60.25) / 2.5, 2)));
    const std::vector<fm::Peak> found = fm::FindCurvePeaks(dips, {.Dips = true});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NEAR(found[0].Step, 60.25, 0.02);
    fm::Series tiny;
    tiny.AddXY(1, 1);
    tiny.AddXY(2, 5);
    EXPECT_TRUE(fm::FindCurvePeaks(tiny, {}).empty());
}

// Lines at known fractional steps of curves on scales that rise or fall (a line drawn against the band), near
// either end, and dips: each found where it lies, its wavelength read linearly off the curve's own x values
// of the steps around it.
TEST(CurvePeaks, FollowTheCurvesScaleWhicheverWayItRuns)
{
    struct Case {
        const char* name;
        std::function<double(double)> scale; // nm at a step
        std::vector<double> lineSteps;
        bool dips;
    };
    const auto rising = [](double step) { return 380 + 1.5 * step + 0.004 * step * step; };
    const auto falling = [](double step) { return 720 - 1.7 * step + 0.002 * step * step; };
    const Case cases[] = {
        {"falling", falling, {40.4, 101.8, 150.2}, false},
        {"near the ends", rising, {6.3, 192.6}, false},
        {"dips, falling", falling, {55.7, 130.35}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fm::Series curve;
        for (int i = 0; i < 200; ++i) {
            double y = c.dips ? 200 : 5;
            for (const double at : c.lineSteps)
                y += (c.dips ? -80 : 100) * std::exp(-0.5 * std::pow((i - at) / 2.0, 2));
            curve.AddXY(c.scale(i), y);
        }
        fm::PeakOptions options;
        options.Dips = c.dips;
        const std::vector<fm::Peak> peaks = fm::FindCurvePeaks(curve, options);
        ASSERT_EQ(peaks.size(), c.lineSteps.size());
        for (size_t i = 0; i < peaks.size(); ++i) {
            EXPECT_NEAR(peaks[i].Step, c.lineSteps[i], 0.02) << i;
            const int below = static_cast<int>(std::floor(peaks[i].Step));
            const double between =
                c.scale(below) + (peaks[i].Step - below) * (c.scale(below + 1) - c.scale(below));
            EXPECT_NEAR(peaks[i].Wavelength, between, 1e-9) << i;
            EXPECT_NEAR(peaks[i].Wavelength, c.scale(c.lineSteps[i]), 0.05) << i;
        }
    }
}

} // namespace
