#include "measure/profile/Saturation.h"

#include "common/MeasureFixtures.h"
#include "measure/profile/Profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

using fm::Bitmap32;
using fm::SaturationMarks;
using fm::TMeasureParams;
using fm::WavelengthRange;

constexpr uint32_t kGrey = 0xFF646464; // 100, 100, 100

struct Block {
    int left, top, right, bottom; // inclusive
    uint32_t color;
};

Bitmap32 pictureWith(const std::vector<Block>& blocks)
{
    Bitmap32 bitmap;
    bitmap.SetSize(50, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 50; ++x)
            bitmap.SetPixel(x, y, kGrey);
    for (const Block& b : blocks)
        for (int y = b.top; y <= b.bottom; ++y)
            for (int x = b.left; x <= b.right; ++x)
                bitmap.SetPixel(x, y, b.color);
    return bitmap;
}

// A horizontal line at y 10 from x 0 to x 40: 40 steps, position i at x = i.
TMeasureParams levelLine(const char* width)
{
    return fm::ReadMeasureParams({.XS = "0", .YS = "10", .XE = "40", .YE = "10", .Width = width});
}

// The marks of the profile pass.
SaturationMarks marksOf(const Bitmap32& bitmap, const TMeasureParams& params, int threads = 0)
{
    return fm::ComputeProfile(bitmap, params, {.saturation = true, .threads = threads}).saturation;
}

SaturationMarks run(int first, int last, uint8_t mark)
{
    SaturationMarks marks(41, 0);
    for (int i = first; i <= last; ++i)
        marks[static_cast<size_t>(i)] = mark;
    return marks;
}

struct SaturationCase {
    const char* title;
    std::vector<Block> blocks;
    const char* width;
    SaturationMarks expected;
};

TEST(Saturation, MarksThePositionsWhoseStripSampledA255Channel)
{
    const std::vector<SaturationCase> cases = {
        {"no clipping", {}, "1", SaturationMarks(41, 0)},
        // The last clipped column interpolates with its unclipped neighbour to 254.
        {"clipped red columns", {{10, 0, 19, 19, 0xFFFF6464}}, "1", run(10, 18, fm::SaturatedRed)},
        {"clipped green and blue",
         {{5, 0, 8, 19, 0xFF64FF64}, {30, 0, 34, 19, 0xFF6464FF}},
         "1",
         [] {
             SaturationMarks m = run(5, 7, fm::SaturatedGreen);
             for (int i = 30; i <= 33; ++i)
                 m[static_cast<size_t>(i)] = fm::SaturatedBlue;
             return m;
         }()},
        {"white is all three", {{20, 0, 22, 19, 0xFFFFFFFF}}, "1", run(20, 21, 7)},
        {"one isolated pixel samples below 255", {{25, 10, 25, 10, 0xFFFFFFFF}}, "1", SaturationMarks(41, 0)},
        // Rows 0 to 6 are clipped; a strip of 11 samples reaches up to row 5, one of 9 only to row 6.
        {"strip reaches the clipped rows", {{10, 0, 19, 6, 0xFFFF6464}}, "10", run(10, 18, fm::SaturatedRed)},
        {"strip stops short of them", {{10, 0, 19, 6, 0xFFFF6464}}, "8", SaturationMarks(41, 0)},
        {"clipping beside the line, not on it", {{10, 0, 19, 6, 0xFFFF6464}}, "1", SaturationMarks(41, 0)},
    };
    for (const SaturationCase& c : cases) {
        SCOPED_TRACE(c.title);
        const Bitmap32 bitmap = pictureWith(c.blocks);
        EXPECT_EQ(marksOf(bitmap, levelLine(c.width)), c.expected);
    }
}

TEST(Saturation, HasOneMarkPerProfilePosition)
{
    const Bitmap32 bitmap = pictureWith({{0, 0, 49, 19, 0xFFFFFFFF}});
    for (const char* width : {"0", "1", "7", "-4"}) {
        const TMeasureParams params = fm::ReadMeasureParams({.Width = width});
        const fm::MeasureResult result = fm::ComputeProfile(bitmap, params, {.saturation = true});
        const fm::ProfileSeries& profile = result.curves;
        const SaturationMarks& marks = result.saturation;
        EXPECT_EQ(static_cast<int>(marks.size()), profile.All.Count()) << width;
    }
}

TEST(Saturation, AClippedAverageIsAlwaysMarked)
{
    // A channel average of 255 needs every sample at 255, so the position must carry the mark; checked over a
    // slanted line through a picture with clipped blobs.
    Bitmap32 bitmap =
        pictureWith({{3, 2, 12, 15, 0xFFFFFFFF}, {20, 5, 31, 19, 0xFFFF00FF}, {40, 0, 45, 9, 0xFF00FF00}});
    const TMeasureParams params =
        fm::ReadMeasureParams({.XS = "1", .YS = "3", .XE = "48", .YE = "17", .Width = "3"});
    const fm::MeasureResult result = fm::ComputeProfile(bitmap, params, {.saturation = true});
    const fm::ProfileSeries& profile = result.curves;
    const SaturationMarks& marks = result.saturation;
    ASSERT_EQ(static_cast<int>(marks.size()), profile.R.Count());
    int clipped = 0;
    for (int i = 0; i < profile.R.Count(); ++i) {
        const std::pair<const fm::Series*, uint8_t> channels[] = {{&profile.R, fm::SaturatedRed},
                                                                  {&profile.G, fm::SaturatedGreen},
                                                                  {&profile.B, fm::SaturatedBlue}};
        for (const auto& [series, bit] : channels)
            if (series->YValue(i) == 255) {
                ++clipped;
                EXPECT_NE(marks[static_cast<size_t>(i)] & bit, 0) << i;
            }
    }
    EXPECT_GT(clipped, 10);
}

// The marks written out sample by sample with SampleAt at the profile's positions.
SaturationMarks plainSaturation(const Bitmap32& bitmap, const TMeasureParams& p)
{
    SaturationMarks marks;
    const long double steps = p.StepCount;
    for (int64_t i = 0; i <= p.StepCount; ++i) {
        const float x0 =
            static_cast<float>(((steps - i) * p.XS + static_cast<long double>(i) * p.XE) / steps);
        const float y0 =
            static_cast<float>(((steps - i) * p.YS + static_cast<long double>(i) * p.YE) / steps);
        uint8_t mark = 0;
        for (int64_t k = -p.HalfWidth; k <= p.HalfWidth; ++k) {
            const uint32_t c =
                fm::SampleAt(bitmap, static_cast<float>(x0 + static_cast<long double>(k) * p.NormalX),
                             static_cast<float>(y0 + static_cast<long double>(k) * p.NormalY));
            mark |= ((c >> 16) & 0xFF) == 255 ? fm::SaturatedRed : 0;
            mark |= ((c >> 8) & 0xFF) == 255 ? fm::SaturatedGreen : 0;
            mark |= (c & 0xFF) == 255 ? fm::SaturatedBlue : 0;
        }
        marks.push_back(mark);
    }
    return marks;
}

// The marks come from the profile's own pass; wide and narrow strips, lines that leave the picture and
// positions that need extended precision all mark what sampling each position plainly gives.
TEST(Saturation, MarksWhatPlainSamplingGivesAlongAnyLine)
{
    Bitmap32 bitmap = fmtest::RandomBitmap(90, 70, 11, fmtest::kOpaque);
    fmtest::Random random(12);
    for (int blob = 0; blob < 60; ++blob) {
        const uint32_t clip = std::array<uint32_t, 4>{0xFF0000, 0xFF00, 0xFF, 0xFFFFFF}[random.Next() % 4];
        const int w = random.Between(2, 10), x = random.Between(0, 90 - w), y = random.Between(0, 70 - w);
        for (int v = y; v < y + w; ++v)
            for (int u = x; u < x + w; ++u)
                bitmap.SetPixel(u, v, bitmap.Pixel(u, v) | clip);
    }
    TMeasureParams longMantissa = fmtest::LineParams(0.1f, 33.3f, 88.8f, 44.4f, 1);
    longMantissa.NormalX = 0.1234567f;
    longMantissa.NormalY = -0.9923491f;
    longMantissa.HalfWidth = 50;
    const TMeasureParams lines[] = {
        fmtest::LineParams(3.3f, 60.1f, 85.7f, 2.9f, 5),
        fmtest::LineParams(2.5f, 65.5f, 87.25f, 4.75f, 75),
        fmtest::LineParams(-10.5f, 75.25f, 95.5f, -4.75f, 40),
        fmtest::LineParams(89, 0, 89, 69, 3),
        longMantissa,
    };
    for (const TMeasureParams& params : lines) {
        SCOPED_TRACE(testing::Message()
                     << "from (" << params.XS << ", " << params.YS << "), strip " << params.HalfWidth);
        const SaturationMarks expected = plainSaturation(bitmap, params);
        EXPECT_GT(std::count_if(expected.begin(), expected.end(), [](uint8_t m) { return m != 0; }), 0);
        for (const int threads : {1, 2})
            EXPECT_EQ(marksOf(bitmap, params, threads), expected) << threads << " threads";
    }
}

TEST(Saturation, AProfileTooLargeToTakeLeavesTheMarksAlone)
{
    Bitmap32 bitmap = pictureWith({});
    TMeasureParams params = levelLine("1");
    params.StepCount = static_cast<int32_t>(fm::kMaxProfileSteps + 1);
    EXPECT_THROW(fm::ComputeProfile(bitmap, params, {.saturation = true}), fm::UserError);
}

struct RangeCase {
    const char* title;
    std::vector<double> wavelengths;
    SaturationMarks marks;
    std::vector<std::pair<double, double>> expected;
};

TEST(Saturation, RangesReachHalfwayToTheNeighbours)
{
    const std::vector<double> rising = {400, 401, 402, 403, 404, 405, 406, 407, 408, 409, 410};
    const std::vector<double> falling(rising.rbegin(), rising.rend());
    const std::vector<RangeCase> cases = {
        {"none", rising, SaturationMarks(11, 0), {}},
        {"one run", rising, {0, 0, 0, 1, 2, 4, 0, 0, 0, 0, 0}, {{402.5, 405.5}}},
        {"first and last", rising, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}, {{400, 400.5}, {409.5, 410}}},
        {"two runs", rising, {0, 1, 1, 0, 0, 0, 0, 2, 0, 0, 0}, {{400.5, 402.5}, {406.5, 407.5}}},
        {"falling wavelengths", falling, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {{408.5, 410}}},
        {"all", rising, SaturationMarks(11, 1), {{400, 410}}},
        {"single position", {500}, {1}, {{500, 500}}},
        {"fewer marks than points", rising, {0, 1}, {{400.5, 401.5}}},
        {"no marks", rising, {}, {}},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.title);
        fm::Series curve;
        for (double x : c.wavelengths)
            curve.AddXY(x, 0);
        std::vector<std::pair<double, double>> ranges;
        for (const WavelengthRange& r : fm::SaturatedRanges(curve, c.marks))
            ranges.emplace_back(r.from, r.to);
        EXPECT_EQ(ranges, c.expected);
    }
}

} // namespace
