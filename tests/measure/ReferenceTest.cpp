/*
 * Tests the reference capture step by step. LimitFraction turns the limit text into a float
 * fraction, and ReferencePeak takes the curve's largest value as a float. ReferenceFloor
 * multiplies the two in double, and CaptureReference replaces the reference with the curve raised
 * point by point to that floor. The last test feeds such a reference back into ComputeProfile and
 * checks that the relative curve is 100 wherever the curve stood above the floor.
 */
#include "common/UserError.h"
#include "measure/profile/Profile.h"
#include "measure/profile/ReferenceCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using fm::Series;

Series seriesOf(const std::vector<double>& ys)
{
    Series series;
    for (size_t i = 0; i < ys.size(); ++i)
        series.AddXY(400.0 + 10.0 * static_cast<double>(i), ys[i]);
    return series;
}

// The capture as the reference command runs it.
Series capture(const Series& all, const std::string& limitText)
{
    Series reference;
    // The reference is pre-filled so the tests show the capture replaces earlier points rather
    // than appending. Count and x values must match the curve.
    reference.AddXY(1, 1); // an earlier capture
    fm::CaptureReference(all, fm::ReferenceFloor(fm::ReferencePeak(all), fm::LimitFraction(limitText)),
                         reference);
    return reference;
}

std::vector<double> yValues(const Series& series)
{
    std::vector<double> ys;
    for (int i = 0; i < series.Count(); ++i)
        ys.push_back(series.YValue(i));
    return ys;
}

TEST(ReferenceTest, LimitFractionIsTheTextOverAHundredAsFloat)
{
    const struct {
        const char* text;
        float fraction;
    } cases[] = {{"10", 0.1f},    {"0", 0}, {"100", 1}, {"150", 1.5f},  {"-5", -0.05f},
                 {"1,5", 0.015f}, {"", 0},  {"abc", 0}, {"3e40", 3e38f}};
    for (const auto& c : cases)
        EXPECT_EQ(fm::LimitFraction(c.text), c.fraction) << c.text;
    // Divided by 100, these exceed the float range (3.5e38 is past float's maximum of about
    // 3.4e38), so each must be refused with the overflow message.
    for (const char* overflowing : {"3.5e40", "-1e41", "1e400"}) {
        try {
            fm::LimitFraction(overflowing);
            ADD_FAILURE() << overflowing << " did not overflow";
        } catch (const fm::UserError& error) {
            EXPECT_STREQ(error.what(), "Gleitkommaüberlauf");
        }
    }
}

TEST(ReferenceTest, FloorIsTheExactProductOfPeakAndFraction)
{
    // The peak is the largest y as a float, or 0 for an empty curve. 1e39 is past the float range.
    EXPECT_EQ(fm::ReferencePeak(Series()), 0);
    EXPECT_EQ(fm::ReferencePeak(seriesOf({1, 0.7, -3})), 1);
    EXPECT_EQ(fm::ReferencePeak(seriesOf({0.7})), 0.7f);
    // Huge weights can lift the curve beyond the float range.
    try {
        fm::ReferencePeak(seriesOf({1e39}));
        ADD_FAILURE() << "no overflow";
    } catch (const fm::UserError& error) {
        EXPECT_STREQ(error.what(), "Gleitkommaüberlauf");
    }
    // 0.1f * 0.1f needs 48 bits: exact in double, but not as a float product.
    const double floor = fm::ReferenceFloor(0.1f, 0.1f);
    EXPECT_EQ(static_cast<long double>(floor), static_cast<long double>(0.1f) * 0.1f);
    EXPECT_NE(floor, static_cast<double>(0.1f * 0.1f));
}

TEST(ReferenceTest, CaptureRaisesEveryPointToTheFloor)
{
    const Series all = seriesOf({0, 5, 50, 100, 20, -4});
    const double tenth = 100 * static_cast<double>(0.1f); // 0.1 as a float is a little above a tenth
    // A negative limit gives a negative floor, which raises nothing, so the curve comes back as it
    // was.
    const struct {
        const char* limit;
        std::vector<double> expected;
    } cases[] = {
        {"0", {0, 5, 50, 100, 20, 0}},           {"10", {tenth, tenth, 50, 100, 20, tenth}},
        {"50", {50, 50, 50, 100, 50, 50}},       {"100", {100, 100, 100, 100, 100, 100}},
        {"150", {150, 150, 150, 150, 150, 150}}, {"-50", {0, 5, 50, 100, 20, -4}},
    };
    for (const auto& c : cases) {
        const Series reference = capture(all, c.limit);
        EXPECT_EQ(yValues(reference), c.expected) << "Limit " << c.limit;
        ASSERT_EQ(reference.Count(), all.Count());
        for (int i = 0; i < all.Count(); ++i)
            EXPECT_EQ(reference.XValue(i), all.XValue(i));
    }
}

TEST(ReferenceTest, PeakRoundedDownKeepsItsOwnValueAtLimit100)
{
    // 0.7 rounds down to the float 0.699999988: the peak point stays above the floor.
    const Series reference = capture(seriesOf({0.7, 0.3}), "100");
    EXPECT_EQ(reference.YValue(0), 0.7);
    EXPECT_EQ(reference.YValue(1), static_cast<double>(0.7f));
    // 0.3 rounds up to 0.300000012: every point, the peak too, gets the floor.
    const Series up = capture(seriesOf({0.3, 0.1}), "100");
    EXPECT_EQ(yValues(up), std::vector<double>(2, static_cast<double>(0.3f)));
}

TEST(ReferenceTest, TieTakesTheFloor)
{
    // −0 and the floor +0 compare equal; the tie takes the floor, so the reference holds +0.
    const Series reference = capture(seriesOf({-0.0, 5}), "0");
    EXPECT_EQ(reference.YValue(0), 0);
    EXPECT_FALSE(std::signbit(reference.YValue(0)));
}

TEST(ReferenceTest, EmptyCurveGivesAnEmptyReference)
{
    EXPECT_EQ(capture(Series(), "10").Count(), 0);
}

TEST(ReferenceTest, RelativeCurveOfTheCapturedCurveIsAHundredAboveTheFloor)
{
    // A horizontal ramp: red grows from column to column.
    fm::Bitmap32 bitmap;
    bitmap.SetSize(64, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 64; ++x)
            bitmap.SetPixel(x, y, 0xFF000000u | static_cast<uint32_t>(x * 4) << 16 | 0x2020);
    fm::TMeasureParams params;
    params.XS = 0;
    params.YS = 4;
    params.XE = 62;
    params.YE = 4;
    params.LS = 400;
    params.LE = 700;
    params.Width = 5;
    params.FactorR = 0.3f;
    params.FactorG = 0.5f;
    params.FactorB = 0.2f;
    // Called after the line and width are set and before ComputeProfile, which reads the step
    // count, half width and normal that were not set by hand here.
    fm::DeriveGeometry(params);

    const fm::ProfileSeries absolute = fm::ComputeProfile(bitmap, params).curves;
    const Series reference = capture(absolute.All, "50");
    // Point 0 sits at the ramp's dark end, below half the peak, so its reference value is the
    // floor.
    const double floor = reference.YValue(0);

    const fm::ProfileSeries relative = fm::ComputeProfile(bitmap, params, {.reference = &reference}).curves;
    ASSERT_EQ(relative.All.Count(), absolute.All.Count());
    int belowFloor = 0;
    for (int i = 0; i < relative.All.Count(); ++i) {
        const double value = absolute.All.YValue(i);
        // Above the floor, the reference is the curve itself, so the ratio is 100. At or below the
        // floor, the reference is the floor and the ratio stays under 100.
        if (value > floor) {
            EXPECT_NEAR(relative.All.YValue(i), 100, 1e-12) << i;
        } else {
            ++belowFloor;
            EXPECT_NEAR(relative.All.YValue(i), value / floor * 100, 1e-12) << i;
            EXPECT_LT(relative.All.YValue(i), 100);
        }
    }
    // Enough points must fall below the floor that both branches are exercised.
    EXPECT_GT(belowFloor, 10);
}

} // namespace
