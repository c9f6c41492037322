/*
 * Checks the profile measurement against plain definitions written out here. referenceSample
 * redoes SampleAt's per-byte bilinear blend in 256ths of a pixel, using its own power-curve weight
 * table. referenceProfile rebuilds each step's strip average, weighted sum and optional relative
 * value from TMeasureParams in long double, rounding to float at each point the profile is
 * expected to round. The tests compare the library's results with these exactly, on hand-picked
 * edge positions, random positions and many line geometries, in one thread and in two. Further
 * tests pin the weight table, the refusal of oversized work and AxisMaximum's scaling.
 */
#include "measure/profile/Profile.h"
#include "common/MeasureFixtures.h"
#include "common/UserError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>
#include <random>
#include <string>

using namespace fmtest;

namespace {

using fm::Bitmap32;
using fm::ProfileSeries;
using fm::SampleAt;
using fm::Series;
using fm::TMeasureParams;

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;

// Fills the bitmap row by row, left to right, from the list. The list needs at least width ×
// height entries, because the iterator is advanced without a bound check.
Bitmap32 makeBitmap(int width, int height, std::initializer_list<uint32_t> pixels)
{
    Bitmap32 bitmap;
    bitmap.SetSize(width, height);
    auto it = pixels.begin();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.SetPixel(x, y, *it++);
    return bitmap;
}

// The sampling written out byte by byte, with its own weight table.
uint32_t referenceSample(const Bitmap32& bitmap, float x, float y)
{
    // Holds the left or top weight for each fractional offset. Entry i is 255·(i/255)^1.6 rounded,
    // so index 255 (offset 0) gives 255 and index 0 (offset 255) gives 0.
    static const auto weights = [] {
        std::array<int, 256> table{};
        for (int i = 0; i < 256; ++i)
            table[i] = static_cast<int>(std::nearbyint(255 * std::pow(i / 255.0L, 1.6L)));
        return table;
    }();
    // Positions become 256ths of a pixel, rounded half to even under the default rounding mode.
    // Long double keeps x·256 from overflowing for large floats such as 3e38.
    const long double sx = std::nearbyint(static_cast<long double>(x) * 256);
    const long double sy = std::nearbyint(static_cast<long double>(y) * 256);
    // NaN fails both comparisons, and infinities or values past the 32-bit range fail one, so all
    // of them sample as 0. For example, 8388608 × 256 = 2^31 is just beyond the range.
    const auto fits = [](long double v) { return v >= -2147483648.0L && v <= 2147483647.0L; };
    if (!fits(sx) || !fits(sy))
        return 0;
    const long long fx = static_cast<long long>(sx);
    const long long fy = static_cast<long long>(sy);
    // Any negative 256th is off the picture. -0.5/256 rounds to -0, which converts to 0 and stays
    // on the picture.
    if (fx < 0 || fy < 0)
        return 0;
    // right and bottom are the last column and row in 256ths. For a bitmap with zero width or
    // height they are negative, so every position falls through to 0.
    const long long right = (bitmap.Width() - 1LL) * 256;
    const long long bottom = (bitmap.Height() - 1LL) * 256;
    // Strictly inside, the pixel at (c, r) is blended with its right and lower neighbours. The
    // left and top weights are out of 256 and the neighbours take the rest, so equal bytes come
    // back unchanged: (v·w + v·(256−w))/256 = v.
    if (fx < right && fy < bottom) {
        const int c = static_cast<int>(fx / 256);
        const int r = static_cast<int>(fy / 256);
        // At a whole-pixel offset wx is weights[255] = 255, so the left pixel keeps 255/256 of the
        // result. A white byte next to black therefore gives 255·255/256 = 254 after truncation.
        const int wx = weights[255 - (fx - 256 * c)];
        const int wy = weights[255 - (fy - 256 * r)];
        uint32_t result = 0;
        // Each of the four bytes, alpha included, is blended on its own: first across each row,
        // then between the two rows, with every division truncating.
        for (int shift = 0; shift < 32; shift += 8) {
            const auto byte = [&](int col, int row) {
                return static_cast<int>((bitmap.Pixel(col, row) >> shift) & 0xFF);
            };
            const int top = (byte(c, r) * wx + byte(c + 1, r) * (256 - wx)) / 256;
            const int low = (byte(c, r + 1) * wx + byte(c + 1, r + 1) * (256 - wx)) / 256;
            result |= static_cast<uint32_t>((top * wy + low * (256 - wy)) / 256) << shift;
        }
        return result;
    }
    // Exactly on the last column, at any row up to the last, there is no blending and the row is
    // fy/256 truncated. For example, y = 0.998 gives 255.488, which rounds to 255 and so picks row
    // 0.
    if (fx == right && fy <= bottom)
        return bitmap.Pixel(bitmap.Width() - 1, static_cast<int>(fy / 256));
    // Exactly on the last row, the column is fx/256 truncated. A one-row bitmap at x = 1.6 (fx
    // 410) gives column 1. Anything past the last column or row is 0.
    if (fx <= right && fy == bottom)
        return bitmap.Pixel(static_cast<int>(fx / 256), bitmap.Height() - 1);
    return 0;
}

// The profile written out plainly from its definition.
ProfileSeries referenceProfile(const Bitmap32& bitmap, const TMeasureParams& p, bool relative,
                               const Series& ref)
{
    ProfileSeries out;
    // n counts intervals, giving n + 1 positions. A negative h makes the strip loop run no times,
    // and d = 2h + 1 is then at most −1.
    const int n = p.StepCount;
    const int h = p.HalfWidth;
    const long double d = 2 * h + 1;
    // Position i interpolates from start to end as ((n−i)·start + i·end)/n in long double and is
    // rounded once to float.
    for (int i = 0; i <= n; ++i) {
        const float stepX = static_cast<float>(
            ((n - i) * static_cast<long double>(p.XS) + i * static_cast<long double>(p.XE)) / n);
        const float stepY = static_cast<float>(
            ((n - i) * static_cast<long double>(p.YS) + i * static_cast<long double>(p.YE)) / n);
        float sums[3] = {0, 0, 0};
        // The strip runs over offsets −h..h along the normal. Each point is rounded to float
        // before sampling, matching SampleAt's float arguments.
        for (int k = -h; k <= h; ++k) {
            const float x = static_cast<float>(stepX + k * static_cast<long double>(p.NormalX));
            const float y = static_cast<float>(stepY + k * static_cast<long double>(p.NormalY));
            const uint32_t c = referenceSample(bitmap, x, y);
            // Channel 0 reads bits 16–23 (red), 1 green and 2 blue. Each running sum is rounded to
            // float after every addition, so it matches a float accumulator even past 2^24. For
            // example, 255 × 66001 samples exceeds 2^24.
            for (int channel = 0; channel < 3; ++channel)
                sums[channel] = static_cast<float>(
                    sums[channel] + static_cast<long double>((c >> (16 - 8 * channel)) & 0xFF));
        }
        const float wavelength = static_cast<float>(
            ((n - i) * static_cast<long double>(p.LS) + i * static_cast<long double>(p.LE)) / n);
        // The weighted sum widens the float factors and float channel sums to long double.
        // Negative factors are allowed.
        long double weighted = static_cast<long double>(p.FactorR) * sums[0];
        weighted += static_cast<long double>(p.FactorG) * sums[1];
        weighted += static_cast<long double>(p.FactorB) * sums[2];
        // Absolute mode fills R, G, B and All with averages over d. Relative mode fills only All,
        // as a percentage of the reference's y at the same index, and uses 0 where the reference
        // is too short or is zero there.
        if (!relative) {
            out.R.AddXY(wavelength, static_cast<double>(sums[0] / d));
            out.G.AddXY(wavelength, static_cast<double>(sums[1] / d));
            out.B.AddXY(wavelength, static_cast<double>(sums[2] / d));
            out.All.AddXY(wavelength, static_cast<double>(weighted / d));
        } else if (i < ref.Count() && ref.YValue(i) != 0) {
            out.All.AddXY(wavelength, static_cast<double>(weighted / d / ref.YValue(i) * 100));
        } else {
            out.All.AddXY(wavelength, 0);
        }
    }
    return out;
}

// The reference is passed by pointer only in relative mode; otherwise the pointer is null.
// Relative mode with the default empty reference makes every value 0.
ProfileSeries compute(const Bitmap32& bitmap, const TMeasureParams& params, bool relative = false,
                      const Series& reference = Series())
{
    return fm::ComputeProfile(bitmap, params, {.reference = relative ? &reference : nullptr}).curves;
}

TEST(InterpolationWeightsTest, FollowsThePowerCurve)
{
    const auto& weights = fm::InterpolationWeights();
    const std::pair<int, int> listed[] = {{0, 0},    {5, 0},    {6, 1},     {63, 27},   {64, 28},
                                          {127, 84}, {128, 85}, {191, 161}, {254, 253}, {255, 255}};
    for (const auto& [index, value] : listed)
        EXPECT_EQ(weights[index], value) << "entry " << index;
    // Every entry is checked against the formula and against its predecessor, so the table must be
    // non-decreasing from 0 to 255.
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(weights[i], std::nearbyint(255 * std::pow(i / 255.0L, 1.6L))) << "entry " << i;
        if (i > 0) {
            EXPECT_GE(weights[i], weights[i - 1]);
        }
    }
}

TEST(SampleAtTest, UniformAreaGivesItsExactColour)
{
    const Bitmap32 bitmap = FilledBitmap(4, 3, 0x80C0FF01);
    // Equal bytes survive the blend exactly. x = 3.0 and y = 2.0 exercise the last-column and
    // last-row rules.
    for (float x : {0.0f, 0.3f, 0.5f, 1.25f, 2.99f, 3.0f})
        for (float y : {0.0f, 0.7f, 1.5f, 2.0f})
            EXPECT_EQ(SampleAt(bitmap, x, y), 0x80C0FF01u) << x << ", " << y;
}

TEST(SampleAtTest, WhiteNextToBlackGives254OnTheWhiteColumn)
{
    // The list is row-major, so column 0 is white and column 1 is black in both rows.
    const Bitmap32 bitmap = makeBitmap(2, 2, {kWhite, kBlack, kWhite, kBlack});
    EXPECT_EQ(SampleAt(bitmap, 0, 0), 0xFFFEFEFEu);
    // Half a pixel: the left weight is 84/256, so 255 * 84 / 256 = 83.
    EXPECT_EQ(SampleAt(bitmap, 0.5f, 0), 0xFF535353u);
}

TEST(SampleAtTest, PositionsRoundHalfToEvenIn256thsOfAPixel)
{
    // Only the blue byte differs: 0 in column 0 and 0xFF in column 1, so the blue result is the
    // right pixel's share.
    const Bitmap32 bitmap = makeBitmap(2, 2, {0, 0xFF, 0, 0xFF});
    const struct {
        float x;
        uint32_t blue;
    } cases[] = {
        {0.0f, 0},        // weight 255 on the left
        {1.0f / 256, 2},  // 255 * (256 - 253) / 256
        {2.0f / 256, 3},  // 255 * (256 - 252) / 256
        {0.5f / 256, 0},  // 0.5 rounds to 0
        {1.5f / 256, 3},  // 1.5 rounds to 2
        {-0.5f / 256, 0}, // -0.5 rounds to -0: still on the picture
        {-1.5f / 256, 0}, // -2: off the picture
    };
    for (const auto& c : cases)
        EXPECT_EQ(SampleAt(bitmap, c.x, 0), c.blue) << c.x;
}

TEST(SampleAtTest, LastColumnAndRowOnlyOnTheirCentreLines)
{
    // Column 2 and row 1 are the last ones.
    const Bitmap32 bitmap = makeBitmap(3, 2, {0xA0, 0xA1, 0xA2, 0xB0, 0xB1, 0xB2});
    const struct {
        float x, y;
        uint32_t color;
    } cases[] = {
        {2.0f, 0.0f, 0xA2},   {2.0f, 0.5f, 0xA2}, {2.0f, 0.998f, 0xA2}, {2.0f, 1.0f, 0xB2},
        {2.001f, 0.3f, 0xA2}, // 512.256 rounds to 512
        {2.002f, 0.3f, 0},    // 512.512 rounds to 513: beyond
        {0.7f, 1.0f, 0xB0},   {1.0f, 1.0f, 0xB1}, {1.9f, 1.0f, 0xB1},   {0.7f, 1.002f, 0},
        {2.0f, 1.002f, 0},    {2.5f, 0.5f, 0},    {0.5f, 1.5f, 0},      {2.0f, 2.0f, 0},
        {-0.002f, 0.5f, 0},   {0.5f, -0.002f, 0}, {-5.0f, -5.0f, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SampleAt(bitmap, c.x, c.y), c.color) << c.x << ", " << c.y;
}

TEST(SampleAtTest, PositionsBeyondIntegerRangeOrNotANumberAreOffThePicture)
{
    const Bitmap32 bitmap = FilledBitmap(2, 2, kWhite);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each bad value is tried on x and on y in turn, with the other coordinate well inside the
    // picture.
    for (float bad : {nan, inf, -inf, 1e10f, -1e10f, 8388608.0f, 3e38f})
        for (auto [x, y] : {std::pair{bad, 0.5f}, std::pair{0.5f, bad}})
            EXPECT_EQ(SampleAt(bitmap, x, y), 0u) << x << ", " << y;
}

TEST(SampleAtTest, TinyAndEmptyBitmaps)
{
    const Bitmap32 single = FilledBitmap(1, 1, 0x12345678);
    // A 1 × 1 bitmap is only its own corner. 0.001 rounds to 0 256ths and stays on it, while 0.002
    // rounds to 1 and leaves it.
    EXPECT_EQ(SampleAt(single, 0, 0), 0x12345678u);
    EXPECT_EQ(SampleAt(single, 0.001f, 0), 0x12345678u);
    EXPECT_EQ(SampleAt(single, 0.002f, 0), 0u);
    const Bitmap32 row = makeBitmap(3, 1, {1, 2, 3});
    EXPECT_EQ(SampleAt(row, 1.6f, 0), 2u);
    // With zero width or height, right or bottom is negative, so nothing is on the picture.
    for (auto [w, h] : {std::pair{0, 0}, std::pair{0, 3}, std::pair{3, 0}}) {
        Bitmap32 empty;
        empty.SetSize(w, h);
        EXPECT_EQ(SampleAt(empty, 0, 0), 0u);
        EXPECT_EQ(SampleAt(empty, 1, 1), 0u);
    }
}

TEST(SampleAtTest, MatchesTheBytewiseInterpolationEverywhere)
{
    const Bitmap32 bitmap = RandomBitmap(7, 5, 1);
    std::mt19937 random(2);
    // Random positions run from slightly before the picture to its far edge, covering all three
    // branches.
    std::uniform_real_distribution<float> xs(-0.5f, 7.0f);
    std::uniform_real_distribution<float> ys(-0.5f, 5.0f);
    for (int i = 0; i < 20000; ++i) {
        const float x = xs(random);
        const float y = ys(random);
        ASSERT_EQ(SampleAt(bitmap, x, y), referenceSample(bitmap, x, y)) << x << ", " << y;
    }
    // Every 256th along x, past both ends, is crossed with y values on and beside row boundaries.
    // For height 5, 1024 is the last row and 1025 lies beyond it.
    for (int fx = -2; fx <= 6 * 256 + 2; ++fx)
        for (int fy : {0, 1, 128, 255, 256, 1000, 1023, 1024, 1025}) {
            const float x = fx / 256.0f;
            const float y = fy / 256.0f;
            ASSERT_EQ(SampleAt(bitmap, x, y), referenceSample(bitmap, x, y)) << fx << ", " << fy;
        }
}

TEST(ComputeProfileTest, UniformPictureGivesExactAverages)
{
    const Bitmap32 bitmap = FilledBitmap(20, 10, 0xFF406080);
    const TMeasureParams params = LineParams(2, 5, 15, 5, 5); // 13 pixels: 14 steps, 5 samples
    const ProfileSeries out = compute(bitmap, params);
    ASSERT_EQ(out.R.Count(), 15);
    // The expected average mirrors the profile: float factors widened, times the float sums 5·64,
    // 5·96 and 5·128, divided by 5 samples.
    const double weighted =
        static_cast<double>((static_cast<long double>(0.3f) * 320 + static_cast<long double>(0.5f) * 480 +
                             static_cast<long double>(0.2f) * 640) /
                            5);
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(out.R.YValue(i), 64);
        EXPECT_EQ(out.G.YValue(i), 96);
        EXPECT_EQ(out.B.YValue(i), 128);
        EXPECT_EQ(out.All.YValue(i), weighted);
        const double wavelength = out.All.XValue(i);
        EXPECT_EQ(out.R.XValue(i), wavelength);
        EXPECT_EQ(out.G.XValue(i), wavelength);
        EXPECT_EQ(out.B.XValue(i), wavelength);
    }
    // Wavelengths run from 400 to 800 in 14 equal steps, so step 7 is 600.
    EXPECT_EQ(out.All.XValue(0), 400);
    EXPECT_EQ(out.All.XValue(7), 600);
    EXPECT_EQ(out.All.XValue(14), 800);
}

TEST(ComputeProfileTest, MatchesAPlainComputationInBothModes)
{
    const Bitmap32 bitmap = RandomBitmap(300, 200, 3);
    Series reference;
    // Every seventh reference value is zero, which exercises the zero branch. With 250 entries,
    // any step from index 250 on reads past the reference's end and also gives 0.
    for (int i = 0; i < 250; ++i)
        reference.AddXY(i, i % 7 == 3 ? 0.0 : 10.0 + i * 3.7);
    // This line has fractional endpoints, a fractional wavelength range and a negative blue
    // factor.
    TMeasureParams long_ = LineParams(5.5f, 190.25f, 290.75f, 10.5f, 9, 380.5f, 779.25f);
    long_.FactorR = 0.299f;
    long_.FactorG = 0.587f;
    long_.FactorB = -0.114f;
    const TMeasureParams cases[] = {
        long_,
        LineParams(3.3f, 4.1f, 35.7f, 22.9f, 9),  // oblique, strip inside
        LineParams(1, 2, 38, 2, 12),              // strip partly above the picture
        LineParams(35, 28, 2, 3, 4.5f, 700, 400), // backwards, falling wavelengths
        LineParams(39, 0, 39, 29, 3),             // along the last column
        LineParams(10, 10, 10, 10, 7),            // start equals end
        LineParams(-20, 15, 60, 15, 2),           // beyond both sides
    };
    for (const TMeasureParams& params : cases) {
        for (bool relative : {false, true}) {
            SCOPED_TRACE(testing::Message() << "from (" << params.XS << ", " << params.YS << ") to ("
                                            << params.XE << ", " << params.YE << "), relative " << relative);
            const ProfileSeries actual = compute(bitmap, params, relative, reference);
            const ProfileSeries expected = referenceProfile(bitmap, params, relative, reference);
            fmtest::ExpectSameSeries(actual.R, expected.R, "R");
            fmtest::ExpectSameSeries(actual.G, expected.G, "G");
            fmtest::ExpectSameSeries(actual.B, expected.B, "B");
            fmtest::ExpectSameSeries(actual.All, expected.All, "All");
        }
    }
}

// Sample positions are formed in double arithmetic only where that is provably exact; these cases sit on
// both sides of that line and must all agree with the plain definition, in one thread and in two.
TEST(ComputeProfileTest, FastAndFallbackPositionsAgreeWithThePlainComputation)
{
    const Bitmap32 bitmap = RandomBitmap(90, 70, 5);
    // custom sets every field by hand, so the step count, half width and normal need not agree
    // with the endpoints.
    const auto custom = [](float xs, float ys, float xe, float ye, float nx, float ny, int32_t steps,
                           int32_t halfWidth) {
        TMeasureParams params = LineParams(0, 0, 1, 1, 1);
        params.XS = xs;
        params.YS = ys;
        params.XE = xe;
        params.YE = ye;
        params.NormalX = nx;
        params.NormalY = ny;
        params.StepCount = steps;
        params.HalfWidth = halfWidth;
        return params;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* title;
        TMeasureParams params;
    } cases[] = {
        {"oblique, inside", LineParams(3.3f, 60.1f, 85.7f, 2.9f, 21)},
        {"oblique, a wide strip partly off", LineParams(2.5f, 65.5f, 87.25f, 4.75f, 75)},
        {"along the last row", LineParams(0, 69, 89, 69, 3)},
        {"along the last column", LineParams(89, 0, 89, 69, 3)},
        {"across the corner, partly off", LineParams(-10.5f, 75.25f, 95.5f, -4.75f, 40)},
        {"tiny normal", custom(5, 5, 80, 60, 1e-30f, 1, 40, 30)},
        {"subnormal normal", custom(5, 5, 80, 60, 1e-40f, -1, 40, 30)},
        {"normal with a long mantissa", custom(0.1f, 33.3f, 88.8f, 44.4f, 0.1234567f, -0.9923491f, 60, 50)},
        {"huge coordinates", custom(3e9f, -2e9f, 40, 40, 0.6f, 0.8f, 30, 10)},
        {"far off the picture", custom(-4e6f, 5e6f, -4e6f + 100, 5e6f, 0, 1, 100, 5)},
        {"positions near 2^24",
         custom(16777215, 16777216, 16777300, 16777220, 0.7071068f, -0.7071068f, 30, 7)},
        {"a strip wider than the exact float sums", custom(45, 35, 46, 36, 0.0001f, 0.00002f, 2, 33000)},
        {"not a number", custom(10, 10, 20, 20, nan, 0.5f, 10, 4)},
        {"negative strip", custom(10, 10, 80, 50, 0.6f, 0.8f, 20, -3)},
        {"start equal to end", LineParams(44.5f, 33.25f, 44.5f, 33.25f, 9)},
    };
    Series reference;
    for (int i = 0; i < 200; ++i)
        reference.AddXY(i, 50.0 + i);
    for (const auto& c : cases) {
        for (const bool relative : {false, true}) {
            const ProfileSeries expected = referenceProfile(bitmap, c.params, relative, reference);
            // The same expected series must come out with one thread and with two, so splitting
            // the steps must change nothing.
            for (const int threads : {1, 2}) {
                SCOPED_TRACE(testing::Message()
                             << c.title << ", relative " << relative << ", threads " << threads);
                const ProfileSeries actual =
                    fm::ComputeProfile(bitmap, c.params,
                                       {.reference = relative ? &reference : nullptr, .threads = threads})
                        .curves;
                fmtest::ExpectSameSeries(actual.R, expected.R, "R");
                fmtest::ExpectSameSeries(actual.G, expected.G, "G");
                fmtest::ExpectSameSeries(actual.B, expected.B, "B");
                fmtest::ExpectSameSeries(actual.All, expected.All, "All");
            }
        }
    }
}

TEST(ComputeProfileTest, StartEqualToEndGivesThreePointsAtTheStart)
{
    const Bitmap32 bitmap = RandomBitmap(8, 8, 4);
    // Start and end coincide, yet the line still gives three points at wavelengths 500, 550 and
    // 600.
    const TMeasureParams params = LineParams(3.25f, 4.5f, 3.25f, 4.5f, 5, 500, 600);
    const ProfileSeries out = compute(bitmap, params);
    ASSERT_EQ(out.G.Count(), 3);
    const uint32_t color = SampleAt(bitmap, 3.25f, 4.5f);
    // Each average equals the single sample's bytes, which holds only if every strip offset lands
    // on the start.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(out.R.YValue(i), (color >> 16) & 0xFF);
        EXPECT_EQ(out.G.YValue(i), (color >> 8) & 0xFF);
        EXPECT_EQ(out.B.YValue(i), color & 0xFF);
    }
    EXPECT_EQ(out.G.XValue(0), 500);
    EXPECT_EQ(out.G.XValue(1), 550);
    EXPECT_EQ(out.G.XValue(2), 600);
}

TEST(ComputeProfileTest, StripOutsideThePictureCountsAsZero)
{
    const Bitmap32 bitmap = FilledBitmap(10, 10, 0xFFFFFFFF);
    // Normal (0, -1): offsets -3..3 sample the rows 4 down to -2, two of them off the picture.
    const ProfileSeries partly = compute(bitmap, LineParams(2, 1, 7, 1, 6));
    // Five of the seven samples are white, so the value is 255·5/7, computed in long double and
    // rounded once.
    const double expected = static_cast<double>(255.0L * 5 / 7);
    for (int i = 0; i < partly.R.Count(); ++i)
        EXPECT_EQ(partly.R.YValue(i), expected);
    const ProfileSeries outside = compute(bitmap, LineParams(2, -5, 7, -5, 3));
    EXPECT_EQ(outside.All.MaxYValue(), 0);
    Bitmap32 empty;
    // A default Bitmap32 with no size set samples as off the picture everywhere.
    EXPECT_EQ(compute(empty, LineParams(0, 0, 5, 5, 3)).All.MaxYValue(), 0);
}

TEST(ComputeProfileTest, NegativeStripWidthGivesNegativeZeros)
{
    const Bitmap32 bitmap = FilledBitmap(10, 10, kWhite);
    for (float width : {-2.0f, -3.0f, -1e9f}) {
        // The sums stay 0 while the divisor 2h + 1 is negative, so each value is 0 divided by a
        // negative number, which is −0. signbit tells it apart from +0.
        const ProfileSeries out = compute(bitmap, LineParams(1, 1, 8, 8, width));
        for (const Series* series : {&out.R, &out.G, &out.B, &out.All}) {
            ASSERT_EQ(series->Count(), 11); // length 9.9: 10 steps
            for (int i = 0; i < series->Count(); ++i) {
                EXPECT_EQ(series->YValue(i), 0);
                EXPECT_TRUE(std::signbit(series->YValue(i))) << "width " << width;
            }
        }
    }
}

TEST(ComputeProfileTest, RelativeModePairsTheReferenceByIndex)
{
    const Bitmap32 bitmap = FilledBitmap(10, 10, 0xFF400000);    // red 64
    TMeasureParams params = LineParams(1, 5, 4, 5, 3, 400, 700); // 4 steps, 5 positions
    params.FactorR = 1;
    params.FactorG = 0;
    params.FactorB = 0;
    Series reference;
    for (double y : {64.0, 0.0, 128.0, -32.0})
        reference.AddXY(999, y); // the reference's x plays no part
    const fm::MeasureResult result = fm::ComputeProfile(bitmap, params, {.reference = &reference});
    const ProfileSeries& out = result.curves;
    EXPECT_TRUE(result.relative);
    EXPECT_EQ(out.R.Count(), 0);
    EXPECT_EQ(out.G.Count(), 0);
    EXPECT_EQ(out.B.Count(), 0);
    ASSERT_EQ(out.All.Count(), 5);
    // Red 64 with FactorR 1 makes the weighted average 64. The reference 64, 0, 128, −32 then
    // gives 100, 0 (zero reference), 50 and −200, and step 4 gives 0 because it has no reference
    // entry.
    const double expected[] = {100, 0, 50, -200, 0};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(out.All.YValue(i), expected[i]) << i;
        // (700 − 400)/4 = 75 per step.
        EXPECT_EQ(out.All.XValue(i), 400 + 75 * i);
    }
    // No reference at all: every value 0.
    EXPECT_EQ(compute(bitmap, params, true).All.MaxYValue(), 0);
}

TEST(ComputeProfileTest, RefusesUnreasonableWorkBeforeTouchingTheSeries)
{
    const Bitmap32 bitmap = FilledBitmap(4, 4, kWhite);
    const std::string tooManySteps =
        "Die Messung wäre zu groß: höchstens 1000000 Schritte entlang der Messlinie sind möglich.";
    const std::string tooManySamples = "Die Messung wäre zu groß: höchstens 100000000 Abtastpunkte (Schritte "
                                       "× Streifenbreite) sind möglich.";
    // Steps are checked first, so above 1,000,000 the step message wins whatever the width.
    // Samples are (steps + 1) × (2·half width + 1): 2 × 50,000,001 and 10,000 × 10,001 both exceed
    // 100,000,000.
    const struct {
        int32_t steps, halfWidth;
        std::string message;
    } cases[] = {
        {1'000'001, -1, tooManySteps},
        {std::numeric_limits<int32_t>::max(), 0, tooManySteps},
        {1, 25'000'000, tooManySamples}, // 2 x 50,000,001
        {9'999, 5'000, tooManySamples},  // 10,000 x 10,001
        {3, std::numeric_limits<int32_t>::max(), tooManySamples},
    };
    for (const auto& c : cases) {
        TMeasureParams params = LineParams(0, 0, 3, 3, 1);
        params.StepCount = c.steps;
        params.HalfWidth = c.halfWidth;
        EXPECT_EQ(ThrownMessage([&] { fm::ComputeProfile(bitmap, params); }), c.message);
    }
}

TEST(ComputeProfileTest, AllowsTheMostStepsWhenTheStripHasNoSamples)
{
    const Bitmap32 bitmap = FilledBitmap(4, 4, kWhite);
    TMeasureParams params = LineParams(0, 0, 3, 3, 1);
    params.StepCount = static_cast<int32_t>(fm::kMaxProfileSteps);
    // A half width of INT_MIN means no samples per step, so the full step count passes the sample
    // limit. The empty reference makes every value 0, and only All is filled.
    params.HalfWidth = std::numeric_limits<int32_t>::min();
    const Series noReference;
    const ProfileSeries out = fm::ComputeProfile(bitmap, params, {.reference = &noReference}).curves;
    EXPECT_EQ(out.All.Count(), fm::kMaxProfileSteps + 1);
}

TEST(AxisMaximumTest, ScalesTheLargestValueOrRefusesANegativeOne)
{
    Series all;
    // An empty series gives 0. Otherwise the result is the largest y times 1.05, formed in long
    // double and rounded to double, so 100 gives 105 up to rounding.
    EXPECT_EQ(fm::AxisMaximum(all), 0);
    all.AddXY(400, 20);
    all.AddXY(500, 100);
    all.AddXY(600, -3);
    EXPECT_EQ(fm::AxisMaximum(all), static_cast<double>(100 * 1.05L));
    EXPECT_DOUBLE_EQ(fm::AxisMaximum(all), 105);

    Series negative;
    negative.AddXY(400, -0.5);
    negative.AddXY(500, -2);
    // An all-negative curve has its largest value below 0 and is refused with the axis message.
    EXPECT_EQ(ThrownMessage([&] { fm::AxisMaximum(negative); }),
              "Der Maximalwert einer Achse muss >= Minimum sein");

    Series zeros;
    zeros.AddXY(400, -0.0);
    // −0 is not below 0, so it is accepted and gives 0.
    EXPECT_EQ(fm::AxisMaximum(zeros), 0);
}

} // namespace
