#include "measure/profile/LineWarning.h"

#include <gtest/gtest.h>

namespace {

fm::TMeasureParams warnedLine(float xs, float ys, float xe, float ye, float width)
{
    fm::TMeasureParams params;
    params.XS = xs;
    params.YS = ys;
    params.XE = xe;
    params.YE = ye;
    params.Width = width;
    return params;
}

TEST(LineWarning, NamesWhatMakesTheRowsMeaningless)
{
    const struct {
        const char* name;
        fm::TMeasureParams params;
        const char* expected; // a part of the warning; nullptr: none
    } cases[] = {
        {"a plain line", warnedLine(10, 50, 90, 50, 5), nullptr},
        {"negative width", warnedLine(10, 50, 90, 50, -1), "negativ"},
        {"zero length", warnedLine(30, 30, 30, 30, 5), "Länge 0"},
        {"right of the picture", warnedLine(120, 10, 300, 10, 5), "außerhalb"},
        {"above the picture", warnedLine(10, -30, 90, -20, 5), "außerhalb"},
        {"outside, but the strip reaches in", warnedLine(10, -10, 90, -10, 30), nullptr},
        {"across the picture from outside", warnedLine(-50, -50, 150, 150, 1), nullptr},
        {"on the last column", warnedLine(99, 0, 99, 99, 1), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string warning = fm::LineWarning(c.params, 100, 100);
        if (c.expected)
            EXPECT_NE(warning.find(c.expected), std::string::npos) << warning;
        else
            EXPECT_EQ(warning, "");
    }
    EXPECT_EQ(fm::LineWarning(warnedLine(500, 500, 600, 500, 1), 0, 0), "") << "no picture, nothing outside";
}

// A line that reaches past the picture's edge measures nothing at the positions there; the notice counts
// them. Positions 0..100 of a line from x = 0 to 100 lie on the picture up to its last column.
TEST(LineWarning, CountsThePositionsBeyondThePicture)
{
    const struct {
        const char* name;
        fm::TMeasureParams params;
        int width, height;
        const char* expected; // the whole notice; "" for none
    } cases[] = {
        {"on the picture", warnedLine(0, 10, 100, 10, 5), 101, 50, ""},
        {"end beyond the right edge", warnedLine(0, 10, 100, 10, 5), 61, 50,
         "Die Messlinie reicht über das Bild (61 × 50 Pixel) hinaus: an 40 von 101 Stellen misst sie nichts"},
        {"start left of the picture", warnedLine(-1, 10, 99, 10, 5), 101, 50,
         "Die Messlinie reicht über das Bild (101 × 50 Pixel) hinaus: an 1 von 101 Stellen misst sie nichts"},
        {"both ends beyond", warnedLine(-10, 10, 110, 10, 5), 101, 50,
         "Die Messlinie reicht über das Bild (101 × 50 Pixel) hinaus: an 20 von 121 Stellen misst sie "
         "nichts"},
        {"below the bottom edge", warnedLine(10, 0, 10, 100, 1), 50, 51,
         "Die Messlinie reicht über das Bild (50 × 51 Pixel) hinaus: an 50 von 101 Stellen misst sie nichts"},
        {"wholly outside: the line warning says it", warnedLine(200, 10, 300, 10, 5), 101, 50, ""},
        {"no picture", warnedLine(0, 10, 100, 10, 5), 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fm::TMeasureParams params = c.params;
        fm::DeriveGeometry(params);
        EXPECT_EQ(fm::LineBeyondPictureNotice(params, c.width, c.height), c.expected);
    }
}

} // namespace
