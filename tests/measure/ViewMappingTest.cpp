#include "measure/raster/ViewMapping.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(ViewMapping, OptimalRectKeepsNaturalSizeOrShrinksToFillOneSide)
{
    const struct {
        int bw, bh, vw, vh;
        fm::ViewRect expected;
    } cases[] = {
        {100, 50, 200, 100, {0, 0, 100, 50}},   // fits: natural size at the top left
        {200, 100, 200, 100, {0, 0, 200, 100}}, // exactly fits
        {400, 100, 200, 200, {0, 0, 200, 50}},  // wide: fills the width
        {100, 400, 200, 200, {0, 0, 50, 200}},  // tall: fills the height
        {300, 200, 100, 100, {0, 0, 100, 67}},  // 66.67 rounds to 67
        {600, 100, 101, 200, {0, 0, 101, 17}},  // 16.83 rounds to 17
        {4, 5, 2, 2, {0, 0, 2, 2}},             // the height fills; 1.6 rounds to 2
        {0, 10, 100, 100, {}},                  // nothing to show
        {10, 10, 0, 100, {}},                   // no view
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bw << "x" << c.bh << " in " << c.vw << "x" << c.vh);
        const fm::ViewRect r = fm::OptimalRect(c.bw, c.bh, c.vw, c.vh);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.width, c.expected.width);
        EXPECT_EQ(r.height, c.expected.height);
    }
}

TEST(ViewMapping, HalfPixelsRoundToEven)
{
    // 2.5 of 3 x 5 view pixels: height 5 * (2/4) = 2.5 -> 2; 7 * (2/4) = 3.5 -> 4.
    EXPECT_EQ(fm::OptimalRect(4, 5, 2, 100).height, 2);
    EXPECT_EQ(fm::OptimalRect(4, 7, 2, 100).height, 4);
    // v * factor + 0.5: a whole product goes up by a half and then to the even neighbour.
    const struct {
        int v;
        float factor;
        long long expected;
    } cases[] = {
        {0, 1, 0}, {1, 1, 2}, {2, 1, 2}, {3, 1, 4}, {3, 0.5f, 2}, {5, 0.5f, 3}, {10, 2.5f, 26}, {-3, 1, -2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fm::MapViewToPicture(c.v, c.factor), c.expected) << c.v << " * " << c.factor;
}

TEST(ViewMapping, FactorIsOneWhileThePictureFitsElseTheLargerRatio)
{
    const struct {
        int bw, bh, vw, vh;
        float expected;
    } cases[] = {
        {100, 50, 200, 100, 1},  {400, 100, 200, 200, 2}, {100, 400, 200, 200, 2},
        {300, 300, 100, 200, 3}, {0, 0, 100, 100, 0},     {100, 100, 0, 100, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fm::ViewToPictureFactor(c.bw, c.bh, c.vw, c.vh), c.expected)
            << c.bw << "x" << c.bh << " in " << c.vw << "x" << c.vh;
}

// Over pictures and views from one pixel to 20000, wide and tall: a picture that fits keeps its size and
// maps 1:1; a larger one stays inside the view, fills it in one direction and keeps its aspect to half a
// pixel in the other, and a press on the far edge of the filled direction maps to the picture's far edge (or
// one beyond, where the half rounds up).
TEST(ViewMapping, ShrunkPicturesFitFillOneSideAndKeepTheirAspect)
{
    const int sides[] = {1, 2, 3, 7, 99, 100, 101, 333, 821, 1920, 6000, 20000};
    for (const int bw : sides)
        for (const int bh : sides)
            for (const int vw : sides)
                for (const int vh : sides) {
                    SCOPED_TRACE(testing::Message() << bw << "x" << bh << " in " << vw << "x" << vh);
                    const fm::ViewRect r = fm::OptimalRect(bw, bh, vw, vh);
                    const float factor = fm::ViewToPictureFactor(bw, bh, vw, vh);
                    ASSERT_EQ(r.left, 0);
                    ASSERT_EQ(r.top, 0);
                    if (bw <= vw && bh <= vh) {
                        ASSERT_EQ(r.width, bw);
                        ASSERT_EQ(r.height, bh);
                        ASSERT_EQ(factor, 1);
                        continue;
                    }
                    const double scale = std::min(static_cast<double>(vw) / bw, static_cast<double>(vh) / bh);
                    ASSERT_LE(r.width, vw);
                    ASSERT_LE(r.height, vh);
                    ASSERT_NEAR(r.width, scale * bw, 0.502);
                    ASSERT_NEAR(r.height, scale * bh, 0.502);
                    ASSERT_NEAR(factor, 1 / scale, 1e-6 / scale);
                    const bool widthFills = static_cast<double>(vw) / bw <= static_cast<double>(vh) / bh;
                    ASSERT_EQ(widthFills ? r.width : r.height, widthFills ? vw : vh);
                    const long long edge = fm::MapViewToPicture(widthFills ? vw : vh, factor);
                    ASSERT_GE(edge, widthFills ? bw : bh);
                    ASSERT_LE(edge, (widthFills ? bw : bh) + 1);
                }
}

TEST(ViewMapping, BareFileNameDropsFolderAndLastExtension)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/home/a/spektrum.png", "spektrum"},
        {"C:\\Bilder\\lampe.v2.jpg", "lampe.v2"},
        {"D:bild.bmp", "bild"},
        {"ohne", "ohne"},
        {"ordner.x/datei", "datei"},
        {"", ""},
    };
    for (const auto& [path, bare] : cases)
        EXPECT_EQ(fm::BareFileName(path), bare) << path;
}

} // namespace
