// The profile of raw photosites: each colour's light from its own photosites, black level subtracted, white
// level at 255, against values worked out here from the photosites' formulas.
#include "measure/profile/MosaicProfile.h"
#include "common/MeasureFixtures.h"

#include "measure/raster/Mosaic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using fm::Mosaic;
using fm::MosaicColor;
using fm::MosaicLayout;
using fm::TMeasureParams;

MosaicLayout bayer(const char* colors, std::array<float, 4> black = {100, 100, 100, 100}, float white = 4100)
{
    MosaicLayout layout;
    for (size_t i = 0; i < 4; ++i) {
        layout.colors[i] = colors[i] == 'R'   ? MosaicColor::Red
                           : colors[i] == 'G' ? MosaicColor::Green
                                              : MosaicColor::Blue;
        layout.black[i] = black[i];
    }
    layout.white = white;
    return layout;
}

// An X-Trans tile: 6 x 6, eight red, eight blue, twenty green.
MosaicLayout xtrans()
{
    static const char* const kRows[6] = {"GGRGGB", "GGBGGR", "BRGRBG", "GGBGGR", "GGRGGB", "RBGBRG"};
    MosaicLayout layout;
    layout.patternWidth = 6;
    layout.patternHeight = 6;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            const char c = kRows[y][x];
            layout.colors[size_t(y * 6 + x)] = c == 'R'   ? MosaicColor::Red
                                               : c == 'G' ? MosaicColor::Green
                                                          : MosaicColor::Blue;
            layout.black[size_t(y * 6 + x)] = 100;
        }
    layout.white = 4100;
    return layout;
}

// A mosaic whose photosite at (x, y) is value(x, y, its colour, its tile index).
std::shared_ptr<const Mosaic> makeMosaic(int width, int height, const MosaicLayout& layout,
                                         const std::function<double(int, int, MosaicColor, int)>& value)
{
    auto values = std::make_shared<std::vector<uint16_t>>();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            values->push_back(
                static_cast<uint16_t>(std::lround(value(x, y, layout.ColorAt(x, y), layout.Index(x, y)))));
    return std::make_shared<const Mosaic>(width, height, values->data(), size_t(width), layout, values);
}

TMeasureParams line(float xs, float ys, float xe, float ye, float width)
{
    return fmtest::LineParams(xs, ys, xe, ye, width, 400, 700);
}

// Each colour flat at its own light, each tile position with its own black level: every step inside the
// picture measures each colour's light exactly, whatever the pattern, line and strip.
TEST(MosaicProfileTest, FlatColoursGiveTheirLightOnTheWhiteScaleWithEachBlackSubtracted)
{
    const double light[3] = {0.25, 0.5, 0.75}; // of the range between black and white
    const struct {
        const char* name;
        MosaicLayout layout;
        TMeasureParams params;
    } cases[] = {
        {"rggb, horizontal, 1 wide", bayer("RGGB"), line(3, 10, 40, 10, 1)},
        {"bggr, black per position, diagonal", bayer("BGGR", {90, 100, 110, 120}), line(4, 4, 40, 30, 7)},
        {"grbg, vertical, half pixels", bayer("GRBG", {64, 64, 64, 64}, 1023),
         line(20.5f, 3.5f, 20.5f, 30, 4)},
        {"x-trans, slanted", xtrans(), line(6, 8, 44, 24, 9)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto mosaic = makeMosaic(48, 36, c.layout, [&](int, int, MosaicColor color, int index) {
            const double black = c.layout.black[size_t(index)];
            return black + light[int(color)] * (c.layout.white - black);
        });
        const fm::MeasureResult result = fm::ComputeMosaicProfile(*mosaic, c.params);
        ASSERT_EQ(result.curves.R.Count(), c.params.StepCount + 1);
        for (int i = 0; i < result.curves.R.Count(); ++i) {
            // Rounding the photosites to integers moves the light by at most half a unit.
            const double tolerance = 0.5 * 255 / (c.layout.white - 120) + 1e-9;
            EXPECT_NEAR(result.curves.R.YValue(i), 255 * light[0], tolerance) << i;
            EXPECT_NEAR(result.curves.G.YValue(i), 255 * light[1], tolerance) << i;
            EXPECT_NEAR(result.curves.B.YValue(i), 255 * light[2], tolerance) << i;
            EXPECT_NEAR(result.curves.All.YValue(i), 255 * (0.3 * light[0] + 0.5 * light[1] + 0.2 * light[2]),
                        tolerance)
                << i;
            EXPECT_DOUBLE_EQ(result.curves.R.XValue(i), fm::StepValue(400, 700, i, c.params.StepCount));
        }
    }
}

// Light that rises linearly across the picture, in each colour at its own rate: a step measures the light
// at its own point, not half a pixel beside it, and no colour borrows from another.
TEST(MosaicProfileTest, LightRisingAcrossThePictureIsMeasuredAtTheStepsOwnPoint)
{
    const double rise[3][2] = {{9, 2}, {5, -1}, {2, 6}}; // per colour: units per pixel in x and in y
    const auto lightAt = [&](int color, double x, double y) {
        return 600 + rise[color][0] * x + rise[color][1] * y;
    };
    const MosaicLayout layout = bayer("RGGB", {100, 100, 100, 100}, 65000);
    const auto mosaic = makeMosaic(80, 60, layout, [&](int x, int y, MosaicColor color, int) {
        return 100 + lightAt(int(color), x, y);
    });
    for (const TMeasureParams& params :
         {line(10, 20, 70, 20, 1), line(12, 15, 60, 44, 5), line(30.25f, 10, 30.25f, 50, 3)}) {
        const fm::MeasureResult result = fm::ComputeMosaicProfile(*mosaic, params);
        for (int i = 0; i <= params.StepCount; ++i) {
            const double x = fm::StepValue(params.XS, params.XE, i, params.StepCount);
            const double y = fm::StepValue(params.YS, params.YE, i, params.StepCount);
            const fm::Series* curves[3] = {&result.curves.R, &result.curves.G, &result.curves.B};
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(curves[c]->YValue(i), 255 * lightAt(c, x, y) / (65000 - 100), 1e-3)
                    << "colour " << c << " step " << i;
        }
    }
}

// A photosite at the white level marks its colour at the steps whose strip reads it, and only there.
TEST(MosaicProfileTest, MarksAColourWhereTheStripReadsAPhotositeAtTheWhiteLevel)
{
    const MosaicLayout layout = bayer("RGGB");
    // One red photosite (even row, even column) and one blue one (odd, odd) full; the rest at a quarter.
    const auto mosaic = makeMosaic(40, 30, layout, [&](int x, int y, MosaicColor, int) {
        if ((x == 20 && y == 10) || (x == 31 && y == 21))
            return double(layout.white);
        return 1100.0;
    });
    const TMeasureParams params = line(0, 10, 39, 10, 1);
    const fm::MeasureResult result = fm::ComputeMosaicProfile(*mosaic, params, 0, true);
    ASSERT_EQ(result.saturation.size(), size_t(params.StepCount + 1));
    for (int i = 0; i <= params.StepCount; ++i) {
        const double x = fm::StepValue(params.XS, params.XE, i, params.StepCount);
        const bool readsIt = std::abs(x - 20) < 2; // the red lattice's neighbours lie two pixels apart
        EXPECT_EQ(result.saturation[size_t(i)], readsIt ? fm::SaturatedRed : 0) << "x " << x;
    }
    EXPECT_TRUE(fm::ComputeMosaicProfile(*mosaic, params, 0, false).saturation.empty());
}

TEST(MosaicProfileTest, OffThePictureCountsNothingAndANegativeWidthGivesMinusZero)
{
    const MosaicLayout layout = bayer("RGGB");
    const auto mosaic = makeMosaic(30, 24, layout, [](int, int, MosaicColor, int) { return 2000.0; });
    const fm::MeasureResult outside = fm::ComputeMosaicProfile(*mosaic, line(-40, -10, -5, -10, 3));
    for (const fm::SeriesPoint& point : outside.curves.All.Points())
        EXPECT_EQ(point.y, 0);
    // Half the strip beyond the top edge: half the light.
    const fm::MeasureResult half = fm::ComputeMosaicProfile(*mosaic, line(5, 0, 20, 0, 5));
    const double full = 255.0 * 1900 / 4000;
    EXPECT_NEAR(half.curves.R.YValue(3), full * 3 / 5, 1e-9);
    const fm::MeasureResult negative = fm::ComputeMosaicProfile(*mosaic, line(5, 5, 20, 5, -3));
    for (const fm::SeriesPoint& point : negative.curves.All.Points()) {
        EXPECT_EQ(point.y, 0);
        EXPECT_TRUE(std::signbit(point.y));
    }
}

TEST(MosaicProfileTest, TwoThreadsGiveTheSameCurvesBitForBit)
{
    const MosaicLayout layout = bayer("GBRG", {80, 90, 100, 110});
    const auto mosaic = makeMosaic(
        300, 200, layout, [](int x, int y, MosaicColor, int) { return 200 + (x * 37 + y * 91) % 3800; });
    const TMeasureParams params = line(5, 7, 290, 180, 41);
    const fm::MeasureResult one = fm::ComputeMosaicProfile(*mosaic, params, 1, true);
    const fm::MeasureResult two = fm::ComputeMosaicProfile(*mosaic, params, 2, true);
    ASSERT_EQ(one.curves.All.Count(), two.curves.All.Count());
    for (int i = 0; i < one.curves.All.Count(); ++i) {
        EXPECT_EQ(one.curves.R.YValue(i), two.curves.R.YValue(i));
        EXPECT_EQ(one.curves.All.YValue(i), two.curves.All.YValue(i));
    }
    EXPECT_EQ(one.saturation, two.saturation);
}

TEST(MosaicLayoutTest, RefusesTilesWithoutAllThreeColoursOrWithoutRoomAboveBlack)
{
    EXPECT_EQ(fm::MosaicLayoutFault(bayer("RGGB")), "");
    EXPECT_EQ(fm::MosaicLayoutFault(xtrans()), "");
    EXPECT_NE(fm::MosaicLayoutFault(bayer("RGGR")), "");
    EXPECT_NE(fm::MosaicLayoutFault(bayer("RGGB", {100, 100, 100, 5000}, 4100)), "");
    MosaicLayout wide = bayer("RGGB");
    wide.patternWidth = 9;
    EXPECT_NE(fm::MosaicLayoutFault(wide), "");
}

} // namespace
