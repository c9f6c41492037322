#include "measure/photometry/LinearProfile.h"
#include "common/MeasureFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <string>

using namespace fmtest;

namespace {

using fm::Bitmap32;
using fm::ProfileSeries;
using fm::Series;
using fm::TMeasureParams;

// The transfer function of IEC 61966-2-1 on the 0-255 scale, in double.
double decode(uint32_t code)
{
    const double c = code / 255.0;
    return 255 * (c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
}

struct Light {
    double r = 0, g = 0, b = 0;
};

// The light at a position written out from its definition: the sampler's position rule and weights, each of
// the four pixels decoded, interpolated in double.
Light referenceLight(const Bitmap32& bitmap, float x, float y)
{
    const long double sx = std::nearbyint(static_cast<long double>(x) * 256);
    const long double sy = std::nearbyint(static_cast<long double>(y) * 256);
    const auto fits = [](long double v) { return v >= -2147483648.0L && v <= 2147483647.0L; };
    if (!fits(sx) || !fits(sy) || sx < 0 || sy < 0)
        return {};
    const long long fx = static_cast<long long>(sx);
    const long long fy = static_cast<long long>(sy);
    const long long right = (bitmap.Width() - 1LL) * 256;
    const long long bottom = (bitmap.Height() - 1LL) * 256;
    const auto channels = [](uint32_t color) {
        return Light{decode((color >> 16) & 0xFF), decode((color >> 8) & 0xFF), decode(color & 0xFF)};
    };
    if (fx < right && fy < bottom) {
        const int c = static_cast<int>(fx / 256);
        const int r = static_cast<int>(fy / 256);
        const double wx = std::nearbyint(255 * std::pow((255 - (fx - 256 * c)) / 255.0L, 1.6L)) / 256;
        const double wy = std::nearbyint(255 * std::pow((255 - (fy - 256 * r)) / 255.0L, 1.6L)) / 256;
        const Light p00 = channels(bitmap.Pixel(c, r)), p01 = channels(bitmap.Pixel(c + 1, r));
        const Light p10 = channels(bitmap.Pixel(c, r + 1)), p11 = channels(bitmap.Pixel(c + 1, r + 1));
        const auto mix = [&](double Light::*channel) {
            const double upper = p00.*channel * wx + p01.*channel * (1 - wx);
            const double lower = p10.*channel * wx + p11.*channel * (1 - wx);
            return upper * wy + lower * (1 - wy);
        };
        return {mix(&Light::r), mix(&Light::g), mix(&Light::b)};
    }
    if (fx == right && fy <= bottom)
        return channels(bitmap.Pixel(bitmap.Width() - 1, static_cast<int>(fy / 256)));
    if (fx <= right && fy == bottom)
        return channels(bitmap.Pixel(static_cast<int>(fx / 256), bitmap.Height() - 1));
    return {};
}

// The linear profile from its definition: the profile's positions in extended precision, sums in long double.
ProfileSeries referenceLinearProfile(const Bitmap32& bitmap, const TMeasureParams& p)
{
    ProfileSeries out;
    const int64_t n = p.StepCount;
    const int64_t h = p.HalfWidth;
    const long double d = 2 * h + 1;
    for (int64_t i = 0; i <= n; ++i) {
        const float stepX = fm::StepValue(p.XS, p.XE, i, n);
        const float stepY = fm::StepValue(p.YS, p.YE, i, n);
        long double sums[3] = {0, 0, 0};
        for (int64_t k = -h; k <= h; ++k) {
            const float x = static_cast<float>(stepX + k * static_cast<long double>(p.NormalX));
            const float y = static_cast<float>(stepY + k * static_cast<long double>(p.NormalY));
            const Light light = referenceLight(bitmap, x, y);
            sums[0] += light.r;
            sums[1] += light.g;
            sums[2] += light.b;
        }
        const double wavelength = fm::StepValue(p.LS, p.LE, i, n);
        out.R.AddXY(wavelength, static_cast<double>(sums[0] / d));
        out.G.AddXY(wavelength, static_cast<double>(sums[1] / d));
        out.B.AddXY(wavelength, static_cast<double>(sums[2] / d));
        out.All.AddXY(wavelength, static_cast<double>(
                                      (p.FactorR * sums[0] + p.FactorG * sums[1] + p.FactorB * sums[2]) / d));
    }
    return out;
}

ProfileSeries linearProfile(const Bitmap32& bitmap, const TMeasureParams& params, int threads = 0,
                            fm::SaturationMarks* marks = nullptr)
{
    fm::MeasureResult result =
        fm::ComputeLinearProfile(bitmap, params, {.saturation = marks != nullptr, .threads = threads});
    if (marks)
        *marks = std::move(result.saturation);
    return std::move(result.curves);
}

void expectNearSeries(const Series& actual, const Series& expected, const char* name)
{
    ASSERT_EQ(actual.Count(), expected.Count()) << name;
    for (int i = 0; i < actual.Count(); ++i) {
        EXPECT_EQ(actual.XValue(i), expected.XValue(i)) << name << " point " << i;
        // Float samples summed in float 32 at a time: a few parts in a million.
        EXPECT_NEAR(actual.YValue(i), expected.YValue(i), 1e-4 + 5e-6 * std::abs(expected.YValue(i)))
            << name << " point " << i;
    }
}

TMeasureParams customLine(float xs, float ys, float xe, float ye, float nx, float ny, int32_t steps,
                          int32_t halfWidth)
{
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
}

// Lines on both sides of every rule of the sampler and the kernel: stepped in double or in extended
// precision, strips along rows, columns and neither, partly or wholly off the picture, on its last row and
// column.
struct LineCase {
    const char* title;
    TMeasureParams params;
};

std::vector<LineCase> lineCases()
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    return {
        {"along a row", LineParams(3, 40, 85, 40, 21)},
        {"along a column", LineParams(45, 2, 45, 66, 15)},
        {"oblique, inside", LineParams(3.3f, 60.1f, 85.7f, 2.9f, 21)},
        {"oblique, a wide strip partly off", LineParams(2.5f, 65.5f, 87.25f, 4.75f, 75)},
        {"backwards, falling wavelengths", LineParams(80, 30, 5, 35, 9, 700, 400)},
        {"along the last row", LineParams(0, 69, 89, 69, 3)},
        {"along the last column", LineParams(89, 0, 89, 69, 3)},
        {"across the corner, partly off", LineParams(-10.5f, 75.25f, 95.5f, -4.75f, 40)},
        {"start equal to end", LineParams(44.5f, 33.25f, 44.5f, 33.25f, 9)},
        {"a strip of one sample", LineParams(5, 5, 60, 50, 1)},
        {"tiny normal", customLine(5, 5, 80, 60, 1e-30f, 1, 40, 30)},
        {"normal with a long mantissa",
         customLine(0.1f, 33.3f, 88.8f, 44.4f, 0.1234567f, -0.9923491f, 60, 50)},
        {"huge coordinates", customLine(3e9f, -2e9f, 40, 40, 0.6f, 0.8f, 30, 10)},
        {"positions near 2^24",
         customLine(16777215, 16777216, 16777300, 16777220, 0.7071068f, -0.7071068f, 30, 7)},
        {"not a number", customLine(10, 10, 20, 20, nan, 0.5f, 10, 4)},
    };
}

TEST(SrgbDecodeTableTest, FollowsTheTransferFunction)
{
    const auto& table = fm::SrgbDecodeTable();
    // The ends keep their values; the straight part ends at code 10, the power curve starts at 11.
    const std::pair<int, double> listed[] = {{0, 0},           {1, 0.0773994},   {10, 0.7739938},
                                             {11, 0.8533666},  {128, 55.044428}, {188, 128.23605},
                                             {254, 252.73103}, {255, 255}};
    for (const auto& [code, light] : listed)
        EXPECT_NEAR(table[code], light, 1e-5 * light) << "code " << code;
    EXPECT_EQ(table[0], 0.0f);
    EXPECT_EQ(table[255], 255.0f);
    for (int i = 0; i < 256; ++i) {
        EXPECT_NEAR(table[i], decode(i), 2e-5 * decode(i)) << "code " << i;
        if (i > 0) {
            EXPECT_GT(table[i], table[i - 1]) << "code " << i;
        }
    }
}

TEST(LinearSampleAtTest, MixesLightNotCodes)
{
    const auto& table = fm::SrgbDecodeTable();
    const Bitmap32 uniform = FilledBitmap(4, 3, 0xFF80C010);
    const Bitmap32 edge = FilledBitmap(2, 2, 0xFFFFFFFF);
    Bitmap32 whiteBlack = edge;
    whiteBlack.SetPixel(1, 0, 0xFF000000);
    whiteBlack.SetPixel(1, 1, 0xFF000000);
    Bitmap32 greyRows = FilledBitmap(2, 2, 0xFF808080);
    greyRows.SetPixel(0, 1, 0xFF000000);
    greyRows.SetPixel(1, 1, 0xFF000000);
    const struct {
        const char* title;
        const Bitmap32& bitmap;
        float x, y;
        double red;
    } cases[] = {
        {"uniform, whole pixel", uniform, 1, 1, table[0x80]},
        {"uniform, between pixels", uniform, 1.37f, 0.5f, table[0x80]},
        {"uniform, last column", uniform, 3, 1.5f, table[0x80]},
        // The left pixel weighs 255/256 on its own column: 254.00390625, not the byte sampler's 254.
        {"white next to black, on the white column", whiteBlack, 0, 0, 255.0 * 255 / 256},
        // 84/256 of the white pixel's light.
        {"white next to black, half way", whiteBlack, 0.5f, 0, 255.0 * 84 / 256},
        // Half way down from grey (code 128) to black: 84/256 of the grey's light, not of its code.
        {"grey above black, half way", greyRows, 0, 0.5f, table[0x80] * 84 / 256},
        {"off the picture", uniform, -0.01f, 1, 0},
        {"beyond the last column", uniform, 3.01f, 1, 0},
        {"not a number", uniform, std::numeric_limits<float>::quiet_NaN(), 1, 0},
    };
    for (const auto& c : cases) {
        const fm::LinearColor light = fm::LinearSampleAt(c.bitmap, c.x, c.y);
        EXPECT_NEAR(light.r, c.red, 1e-4) << c.title;
    }
}

TEST(LinearSampleAtTest, MatchesTheDefinitionEverywhere)
{
    const Bitmap32 bitmap = RandomBitmap(7, 5, 11);
    std::mt19937 random(12);
    std::uniform_real_distribution<float> xs(-0.5f, 7.0f);
    std::uniform_real_distribution<float> ys(-0.5f, 5.0f);
    for (int i = 0; i < 20000; ++i) {
        const float x = xs(random);
        const float y = ys(random);
        const fm::LinearColor actual = fm::LinearSampleAt(bitmap, x, y);
        const Light expected = referenceLight(bitmap, x, y);
        ASSERT_NEAR(actual.r, expected.r, 1e-4) << x << ", " << y;
        ASSERT_NEAR(actual.g, expected.g, 1e-4) << x << ", " << y;
        ASSERT_NEAR(actual.b, expected.b, 1e-4) << x << ", " << y;
    }
}

TEST(ComputeLinearProfileTest, StripAveragesLightNotCodes)
{
    // Rows of code 128 around a row of black. At whole-pixel positions the upper pixel weighs 255/256, so the
    // three samples are 255/256, 1/256 and all of the grey's light: 2 x 55.04 units in all.
    Bitmap32 bitmap = FilledBitmap(12, 3, 0xFF808080);
    for (int x = 0; x < 12; ++x)
        bitmap.SetPixel(x, 1, 0xFF000000);
    const TMeasureParams params = LineParams(1, 1, 9, 1, 2); // 3 samples across, rows 0 to 2
    const ProfileSeries out = linearProfile(bitmap, params);
    const double light = 2 * static_cast<double>(fm::SrgbDecodeTable()[0x80]) / 3;
    ASSERT_EQ(out.R.Count(), 9);
    for (int i = 0; i < out.R.Count(); ++i) {
        EXPECT_NEAR(out.R.YValue(i), light, 1e-4);
        EXPECT_NEAR(out.All.YValue(i), light, 1e-4);
    }
    // The byte profile of the same strip averages codes: 85, which is 23.2 units of light, not 36.7.
    const ProfileSeries codes = fm::ComputeProfile(bitmap, params).curves;
    EXPECT_EQ(codes.R.YValue(0), 85);
}

TEST(ComputeLinearProfileTest, MatchesTheDefinitionInOneThreadAndInTwo)
{
    const Bitmap32 bitmap = RandomBitmap(90, 70, 5);
    for (const LineCase& c : lineCases()) {
        SCOPED_TRACE(c.title);
        const ProfileSeries expected = referenceLinearProfile(bitmap, c.params);
        const ProfileSeries one = linearProfile(bitmap, c.params, 1);
        expectNearSeries(one.R, expected.R, "R");
        expectNearSeries(one.G, expected.G, "G");
        expectNearSeries(one.B, expected.B, "B");
        expectNearSeries(one.All, expected.All, "All");
        const ProfileSeries two = linearProfile(bitmap, c.params, 2);
        fmtest::ExpectSameSeries(two.R, one.R, "R in two threads");
        fmtest::ExpectSameSeries(two.All, one.All, "All in two threads");
    }
}

TEST(ComputeLinearProfileTest, MarksTheSamePositionsAsTheByteProfile)
{
    // Mostly 255, with codes just below it and some far below, so that marks come and go at every weight.
    std::mt19937 random(21);
    const uint32_t codes[] = {255, 255, 255, 255, 255, 255, 254, 253, 128, 0};
    Bitmap32 bitmap;
    bitmap.SetSize(90, 70);
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 90; ++x)
            bitmap.SetPixel(x, y,
                            0xFF000000u | codes[random() % 10] << 16 | codes[random() % 10] << 8 |
                                codes[random() % 10]);
    for (const LineCase& c : lineCases()) {
        for (const int threads : {1, 2}) {
            SCOPED_TRACE(testing::Message() << c.title << ", threads " << threads);
            const fm::SaturationMarks expected =
                fm::ComputeProfile(bitmap, c.params, {.saturation = true, .threads = threads}).saturation;
            fm::SaturationMarks actual;
            linearProfile(bitmap, c.params, threads, &actual);
            ASSERT_EQ(actual, expected);
        }
    }
}

TEST(ComputeLinearProfileTest, SameLimitsAndEmptyStripsAsTheByteProfile)
{
    const Bitmap32 bitmap = FilledBitmap(10, 10, 0xFFFFFFFF);
    TMeasureParams tooLong = LineParams(0, 0, 3, 3, 1);
    tooLong.StepCount = 1'000'001;
    EXPECT_EQ(ThrownMessage([&] { linearProfile(bitmap, tooLong); }),
              "Die Messung wäre zu groß: höchstens 1000000 Schritte entlang der Messlinie sind möglich.");
    TMeasureParams tooWide = LineParams(0, 0, 3, 3, 1);
    tooWide.StepCount = 9'999;
    tooWide.HalfWidth = 5'000;
    EXPECT_EQ(ThrownMessage([&] { linearProfile(bitmap, tooWide); }),
              "Die Messung wäre zu groß: höchstens 100000000 Abtastpunkte (Schritte × Streifenbreite) sind "
              "möglich.");

    // A negative strip has no samples: every value 0, negative as in the byte profile.
    const ProfileSeries negative = linearProfile(bitmap, LineParams(1, 1, 8, 8, -3));
    for (const Series* series : {&negative.R, &negative.G, &negative.B, &negative.All}) {
        ASSERT_EQ(series->Count(), 11);
        for (int i = 0; i < series->Count(); ++i) {
            EXPECT_EQ(series->YValue(i), 0);
            EXPECT_TRUE(std::signbit(series->YValue(i)));
        }
    }
    // Off the picture and on an empty one: zeros.
    EXPECT_EQ(linearProfile(bitmap, LineParams(2, -5, 7, -5, 3)).All.MaxYValue(), 0);
    EXPECT_EQ(linearProfile(Bitmap32(), LineParams(0, 0, 5, 5, 3)).All.MaxYValue(), 0);
}

} // namespace
