#include "measure/photometry/Photometry.h"
#include "FilterPhotoRenderer.h"
#include "common/MeasureFixtures.h"
#include "measure/photometry/LinearProfile.h"
#include "measure/profile/ReferenceCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace fmtest;

namespace {

using fm::Bitmap32;
using fm::PhotometryOptions;
using fm::ProfileSeries;
using fm::Series;
using fm::TMeasureParams;

constexpr uint32_t grey(uint32_t code)
{
    return 0xFF000000u | code << 16 | code << 8 | code;
}

Series makeSeries(const std::vector<double>& ys)
{
    Series series;
    for (size_t i = 0; i < ys.size(); ++i)
        series.AddXY(400.0 + 10.0 * static_cast<double>(i), ys[i]);
    return series;
}

void expectSameCurves(const ProfileSeries& actual, const ProfileSeries& expected)
{
    fmtest::ExpectSameSeries(actual.R, expected.R, "R");
    fmtest::ExpectSameSeries(actual.G, expected.G, "G");
    fmtest::ExpectSameSeries(actual.B, expected.B, "B");
    fmtest::ExpectSameSeries(actual.All, expected.All, "All");
}

ProfileSeries photometric(const std::vector<const Bitmap32*>& photos, const PhotometryOptions& options,
                          const TMeasureParams& params, const Series* reference = nullptr,
                          fm::SaturationMarks* marks = nullptr)
{
    fm::MeasureResult result = fm::ComputePhotometricProfile(
        photos, options, params, {.reference = reference, .saturation = marks != nullptr});
    if (marks)
        *marks = std::move(result.saturation);
    return std::move(result.curves);
}

// The reference as the reference button captures it, from the absolute weighted curve.
Series captureReference(const Series& all, const char* limit = "10")
{
    Series reference;
    fm::CaptureReference(all, fm::ReferenceFloor(fm::ReferencePeak(all), fm::LimitFraction(limit)),
                         reference);
    return reference;
}

TEST(ComputePhotometricProfileTest, EverythingOffIsTheByteProfileBitForBit)
{
    const Bitmap32 bitmap = RandomBitmap(120, 80, 31);
    Series reference;
    for (int i = 0; i < 150; ++i)
        reference.AddXY(i, i % 9 == 4 ? 0.0 : 20.0 + i * 1.3);
    const TMeasureParams lines[] = {LineParams(5.5f, 70.25f, 110.75f, 10.5f, 9),
                                    LineParams(3, 40, 115, 40, 21),
                                    LineParams(100, 5, 10, 75, 4.5f, 700, 400), LineParams(1, 1, 8, 8, -3)};
    for (const TMeasureParams& params : lines) {
        for (const bool relative : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "from " << params.XS << ", " << params.YS << ", relative " << relative);
            const fm::MeasureResult plain = fm::ComputeProfile(
                bitmap, params, {.reference = relative ? &reference : nullptr, .saturation = true});
            const ProfileSeries& expected = plain.curves;
            const fm::SaturationMarks& expectedMarks = plain.saturation;
            fm::SaturationMarks marks;
            const ProfileSeries actual =
                photometric({&bitmap}, {}, params, relative ? &reference : nullptr, &marks);
            expectSameCurves(actual, expected);
            EXPECT_EQ(marks, expectedMarks);
        }
    }
}

TEST(ComputePhotometricProfileTest, RefusesPicturesOfAnotherSize)
{
    const Bitmap32 photo = FilledBitmap(20, 11, grey(100));
    const Bitmap32 wider = FilledBitmap(21, 11, grey(100));
    const Bitmap32 dark = FilledBitmap(20, 10, grey(10));
    const struct {
        const char* title;
        std::vector<const Bitmap32*> photos;
        const Bitmap32* dark;
        bool linear;
        std::string message;
    } cases[] = {
        {"dark of another height",
         {&photo},
         &dark,
         false,
         "Das Dunkelbild ist 20 × 10 Pixel groß, das Bild aber 20 × 11 Pixel: beide müssen gleich groß "
         "sein."},
        {"dark of another height, linear",
         {&photo},
         &dark,
         true,
         "Das Dunkelbild ist 20 × 10 Pixel groß, das Bild aber 20 × 11 Pixel: beide müssen gleich groß "
         "sein."},
        {"second photo wider",
         {&photo, &photo, &wider},
         nullptr,
         false,
         "Die gemittelten Bilder müssen gleich groß sein: Bild 3 ist 21 × 11 Pixel groß, Bild 1 aber 20 × 11 "
         "Pixel."},
        {"no photo", {}, nullptr, true, "Es ist kein Bild zum Messen da."},
    };
    for (const auto& c : cases) {
        PhotometryOptions options;
        options.linear = c.linear;
        options.dark = c.dark;
        EXPECT_EQ(ThrownMessage([&] {
                      fm::ComputePhotometricProfile(c.photos, options, LineParams(1, 5, 15, 5, 3),
                                                    {.saturation = true});
                  }),
                  c.message)
            << c.title;
    }
}

// Uniform grey pictures: the lamp, with a dim stretch on the right, the sample and the dark picture. The
// relative curve is (S - D) / (R - D) x 100 of their light (or of their codes with linear light off), and
// where the lamp is dimmer than the limit the reference's floor takes over.
TEST(ComputePhotometricProfileTest, RelativeIsLightAboveDarkOverTheReferenceAboveDark)
{
    Bitmap32 lamp = FilledBitmap(40, 9, grey(200));
    for (int y = 0; y < 9; ++y)
        for (int x = 30; x < 40; ++x)
            lamp.SetPixel(x, y, grey(35));
    const Bitmap32 sample = FilledBitmap(40, 9, grey(120));
    const Bitmap32 dark = FilledBitmap(40, 9, grey(30));
    TMeasureParams params = LineParams(2, 4, 38, 4, 3); // columns 2 to 38, one position per column
    params.FactorR = 0.25f;
    params.FactorG = 0.5f;
    params.FactorB = 0.25f;
    const auto& decode = fm::SrgbDecodeTable();
    for (const bool linear : {false, true}) {
        SCOPED_TRACE(testing::Message() << "linear " << linear);
        const auto light = [&](uint32_t code) { return linear ? static_cast<double>(decode[code]) : code; };
        PhotometryOptions options;
        options.linear = linear;
        options.dark = &dark;
        const Series reference = captureReference(photometric({&lamp}, options, params).All, "10");
        const ProfileSeries relative = photometric({&sample}, options, params, &reference);
        EXPECT_EQ(relative.R.Count(), 0);
        EXPECT_EQ(relative.B.Count(), 0);
        const double bright = light(200) - light(30);
        const double floor = static_cast<double>(static_cast<float>(bright) * fm::LimitFraction("10"));
        ASSERT_EQ(relative.All.Count(), 37);
        for (int i = 0; i < relative.All.Count(); ++i) {
            const int column = 2 + i;
            // Column 29 interpolates 1/256 of the dim column 30.
            if (column == 29)
                continue;
            const double expected = (light(120) - light(30)) / (column < 30 ? bright : floor) * 100;
            EXPECT_NEAR(relative.All.YValue(i), expected, 1e-4 * expected) << "column " << column;
        }
    }
}

TEST(ComputePhotometricProfileTest, AveragesThePhotosCurvesAndTakesMarksFromAny)
{
    Bitmap32 first = FilledBitmap(30, 7, grey(100));
    Bitmap32 second = FilledBitmap(30, 7, grey(160));
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 6; ++x) {
            first.SetPixel(x, y, 0xFFFF0000u | 100 << 8 | 100);             // red clipped on the left
            second.SetPixel(29 - x, y, 0xFF0000FFu | 160 << 16 | 160 << 8); // blue clipped on the right
        }
    const Bitmap32 dark = FilledBitmap(30, 7, grey(20));
    const TMeasureParams params = LineParams(0, 3, 29, 3, 2);
    for (const bool linear : {false, true}) {
        SCOPED_TRACE(testing::Message() << "linear " << linear);
        PhotometryOptions options;
        options.linear = linear;
        fm::SaturationMarks firstMarks, secondMarks, marks;
        const ProfileSeries one = photometric({&first}, options, params, nullptr, &firstMarks);
        const ProfileSeries two = photometric({&second}, options, params, nullptr, &secondMarks);
        const ProfileSeries both = photometric({&first, &second}, options, params, nullptr, &marks);
        expectSameCurves(both, fm::AverageCurves({one, two}));
        ASSERT_EQ(marks.size(), firstMarks.size());
        for (size_t i = 0; i < marks.size(); ++i)
            EXPECT_EQ(marks[i], firstMarks[i] | secondMarks[i]) << i;
        EXPECT_EQ(marks.front(), fm::SaturatedRed);
        EXPECT_EQ(marks.back(), fm::SaturatedBlue);
        // The mean of the light of codes 100 and 160 is the light of code 134, not of code 130.
        const double middle = both.G.YValue(15);
        EXPECT_NEAR(middle, linear ? (fm::SrgbDecodeTable()[100] + fm::SrgbDecodeTable()[160]) / 2.0 : 130,
                    1e-4);

        // The dark picture comes off the mean, and its own marks count for nothing.
        options.dark = &dark;
        const Bitmap32 clippedDark = FilledBitmap(30, 7, 0xFFFFFFFF);
        const ProfileSeries darkCurves = photometric({&dark}, {linear, nullptr}, params);
        ProfileSeries expected = both;
        fm::SubtractDark(expected, darkCurves);
        fm::SaturationMarks withDarkMarks;
        expectSameCurves(photometric({&first, &second}, options, params, nullptr, &withDarkMarks), expected);
        EXPECT_EQ(withDarkMarks, marks);
        options.dark = &clippedDark;
        photometric({&first, &second}, options, params, nullptr, &withDarkMarks);
        EXPECT_EQ(withDarkMarks, marks);
    }
}

TEST(CurveArithmeticTest, SubtractsAveragesAndMergesByPosition)
{
    ProfileSeries curves{makeSeries({10, 20, 30}), makeSeries({1, 2, 3}), makeSeries({0, 0, 0}),
                         makeSeries({5, 6, 7})};
    const ProfileSeries dark{makeSeries({1, 1}), makeSeries({0.5, 0.5, 0.5}), makeSeries({2, 2, 2}),
                             makeSeries({-1, 0, 1})};
    fm::SubtractDark(curves, dark);
    const struct {
        const Series& actual;
        std::vector<double> expected;
    } subtracted[] = {
        {curves.R, {9, 19, 30}}, // the dark curve ends early: the last point stays
        {curves.G, {0.5, 1.5, 2.5}},
        {curves.B, {-2, -2, -2}}, // below the dark picture: negative, not clipped
        {curves.All, {6, 6, 6}},
    };
    for (const auto& c : subtracted) {
        ASSERT_EQ(c.actual.Count(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(c.actual.YValue(i), c.expected[static_cast<size_t>(i)]) << i;
            EXPECT_EQ(c.actual.XValue(i), 400 + 10 * i);
        }
    }

    const ProfileSeries a{makeSeries({1, 2, 3}), makeSeries({0.1, 0.2}), makeSeries({}),
                          makeSeries({1e300, 0})};
    ProfileSeries b = a;
    b.R = makeSeries({3, 4, 5});
    b.All = makeSeries({1e300, 3});
    const ProfileSeries mean = fm::AverageCurves({a, b, b});
    fmtest::ExpectSameSeries(mean.R, makeSeries({7.0 / 3, 10.0 / 3, 13.0 / 3}), "R");
    fmtest::ExpectSameSeries(mean.G, makeSeries({0.1, 0.2}), "G");
    EXPECT_EQ(mean.B.Count(), 0);
    // Summed in extended precision: no overflow from the sum of large values.
    fmtest::ExpectSameSeries(mean.All, makeSeries({1e300, 2}), "All");
    ProfileSeries shorter = a;
    shorter.R = makeSeries({5});
    EXPECT_EQ(fm::AverageCurves({a, shorter}).R.Count(), 1);
    EXPECT_EQ(fm::AverageCurves({}).All.Count(), 0);

    fm::SaturationMarks marks = {0, fm::SaturatedRed, 0};
    fm::MergeSaturation(marks, {fm::SaturatedBlue, fm::SaturatedGreen, 0, fm::SaturatedRed});
    EXPECT_EQ(marks, (fm::SaturationMarks{fm::SaturatedBlue, fm::SaturatedRed | fm::SaturatedGreen, 0,
                                          fm::SaturatedRed}));
}

// Where the reference has no light (0, below 0 after a dark picture, none at all, or no value) there is no
// ratio: no value, not a number made up from it.
TEST(RelativeToReferenceTest, PairsByIndexAndGivesNoValueWithoutLightInTheReference)
{
    const double none = std::numeric_limits<double>::quiet_NaN();
    const Series all = makeSeries({50, 20, 30, 40, -8, 5});
    const Series reference = makeSeries({100, 0, -60, 80, none});
    Series out;
    out.AddXY(1, 1);
    fm::RelativeToReference(all, reference, out);
    const double expected[] = {50, none, none, 50, none, none};
    ASSERT_EQ(out.Count(), 6);
    for (int i = 0; i < out.Count(); ++i) {
        EXPECT_EQ(out.XValue(i), all.XValue(i));
        if (std::isnan(expected[i]))
            EXPECT_TRUE(std::isnan(out.YValue(i))) << i;
        else
            EXPECT_EQ(out.YValue(i), expected[i]) << i;
    }
    // The curve or the reference may be the output itself.
    Series inPlace = makeSeries({50, 20, 30, 40});
    fm::RelativeToReference(inPlace, inPlace, inPlace);
    fmtest::ExpectSameSeries(inPlace, makeSeries({100, 100, 100, 100}), "against itself");
    EXPECT_EQ(out.MaxYValue(), 50);
}

TEST(AbsorbanceTest, IsMinusLog10OfTheTransmittanceOrNone)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double relative;
        std::optional<double> absorbance;
    } cases[] = {
        {100, 0},
        {10, 1},
        {1, 2},
        {0.01, 4},
        {50, 0.3010299957},
        {200, -0.30103},
        {1e-300, 302},
        {0, std::nullopt},
        {-0.0, std::nullopt},
        {-5, std::nullopt},
        {nan, std::nullopt},
        {inf, std::nullopt},
    };
    Series relative;
    for (const auto& c : cases)
        relative.AddXY(500, c.relative);
    const std::vector<std::optional<double>> absorbance = fm::Absorbance(relative);
    ASSERT_EQ(absorbance.size(), std::size(cases));
    for (size_t i = 0; i < absorbance.size(); ++i) {
        const auto& c = cases[i];
        ASSERT_EQ(absorbance[i].has_value(), c.absorbance.has_value()) << "relative " << c.relative;
        if (c.absorbance) {
            EXPECT_NEAR(*absorbance[i], *c.absorbance, 1e-6) << "relative " << c.relative;
        }
    }
}

// Three photos rendered from physics: the lamp, the lamp through a filter with absorption bands, and the
// lamp switched off. The transmittance from linear light less the dark picture comes close to the truth;
// the byte profile's plain ratio of gamma-encoded curves, lifted by black level and stray light, does not.
TEST(TransmittanceAccuracyTest, LinearLightLessDarkFollowsTheTrueTransmittance)
{
    const FilterPhotoRenderer renderer;
    const Bitmap32 lamp = renderer.Lamp(101);
    const Bitmap32 filtered = renderer.Filtered(202);
    const Bitmap32 dark = renderer.Dark(303);
    const TMeasureParams params = renderer.Line(20);

    const ProfileSeries lampCodes = fm::ComputeProfile(lamp, params).curves;
    const Series plainReference = captureReference(lampCodes.All);
    const ProfileSeries plain = fm::ComputeProfile(filtered, params, {.reference = &plainReference}).curves;
    const TransmittanceError plainError = TransmittanceAgainstTruth(renderer, params, plain.All);

    const auto measure = [&](bool linear, bool withDark) {
        PhotometryOptions options;
        options.linear = linear;
        options.dark = withDark ? &dark : nullptr;
        const Series reference = captureReference(photometric({&lamp}, options, params).All);
        return TransmittanceAgainstTruth(renderer, params,
                                         photometric({&filtered}, options, params, &reference).All);
    };
    const TransmittanceError linearOnly = measure(true, false);
    const TransmittanceError darkOnly = measure(false, true);
    const TransmittanceError both = measure(true, true);

    std::printf("Transmittance error over %d well-lit positions (RMS / worst):\n", both.points);
    std::printf("  plain ratio of the byte profile:  %.4f / %.4f\n", plainError.rms, plainError.worst);
    std::printf("  linear light only:                %.4f / %.4f\n", linearOnly.rms, linearOnly.worst);
    std::printf("  dark picture only:                %.4f / %.4f\n", darkOnly.rms, darkOnly.worst);
    std::printf("  linear light and dark picture:    %.4f / %.4f (%.1fx better RMS than plain)\n", both.rms,
                both.worst, plainError.rms / both.rms);

    EXPECT_GT(both.points, 300);
    EXPECT_LE(both.rms, 0.02);
    EXPECT_LE(both.worst, 0.08);
    EXPECT_GE(plainError.rms, 9 * both.rms);
}

// Averaging photos with independent noise brings the curve closer to the truth.
TEST(TransmittanceAccuracyTest, AveragingPhotosReducesTheNoise)
{
    FilterScene noisy;
    noisy.readNoise = 0.02;
    const FilterPhotoRenderer renderer(noisy);
    const TMeasureParams params = renderer.Line(6);
    std::vector<Bitmap32> lamps, filtered;
    for (uint64_t seed = 1; seed <= 4; ++seed) {
        lamps.push_back(renderer.Lamp(seed));
        filtered.push_back(renderer.Filtered(seed + 100));
    }
    const Bitmap32 dark = renderer.Dark(999);
    const auto measure = [&](size_t count) {
        std::vector<const Bitmap32*> lampPhotos, filteredPhotos;
        for (size_t i = 0; i < count; ++i) {
            lampPhotos.push_back(&lamps[i]);
            filteredPhotos.push_back(&filtered[i]);
        }
        PhotometryOptions options;
        options.linear = true;
        options.dark = &dark;
        const Series reference = captureReference(photometric(lampPhotos, options, params).All);
        return TransmittanceAgainstTruth(renderer, params,
                                         photometric(filteredPhotos, options, params, &reference).All);
    };
    const TransmittanceError one = measure(1);
    const TransmittanceError four = measure(4);
    std::printf("Noisy photos, transmittance RMS error: one pair %.4f, four pairs averaged %.4f\n", one.rms,
                four.rms);
    EXPECT_LT(four.rms, 0.75 * one.rms);
}

} // namespace
