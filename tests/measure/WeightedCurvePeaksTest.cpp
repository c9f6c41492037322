#include "measure/calibration/WeightedCurvePeaks.h"
#include "LampPhotoRenderer.h"
#include "common/MeasureFixtures.h"
#include "measure/profile/SampledPosition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace fmtest;

namespace {

fm::Peak peakAt(double step, double height)
{
    fm::Peak peak;
    peak.Step = step;
    peak.Wavelength = step;
    peak.Height = height;
    return peak;
}

// A flat top from 20 to 30 with the spikes another channel leaves at its edges, and a line beside it that
// did not clip.
TEST(PlaceClippedPeaks, OnePeakInTheMiddleOfThePlateau)
{
    std::vector<fm::Peak> peaks = {peakAt(5, 40), peakAt(19.6, 250), peakAt(25, 240), peakAt(30.4, 251),
                                   peakAt(50, 90)};
    fm::ClippedChannels clipped;
    clipped.Marks.assign(60, 0);
    for (size_t i = 20; i <= 30; ++i)
        clipped.Marks[i] = fm::SaturatedGreen;
    for (size_t i = 23; i <= 27; ++i)
        clipped.Marks[i] |= fm::SaturatedRed;
    // Green's plateau between flanks at 120: the centroid above the flanks is its middle.
    clipped.Curves[1].assign(60, 10);
    for (size_t i = 17; i <= 33; ++i)
        clipped.Curves[1][i] = i >= 20 && i <= 30 ? 255 : 120;
    fm::PlaceClippedPeaks(peaks, clipped, [](double step) { return 400 + step; });
    ASSERT_EQ(peaks.size(), 3u);
    EXPECT_EQ(peaks[0].Step, 5);
    EXPECT_FALSE(peaks[0].Clipped);
    EXPECT_EQ(peaks[1].Step, 25);
    EXPECT_EQ(peaks[1].Wavelength, 425);
    EXPECT_EQ(peaks[1].Height, 251);
    EXPECT_TRUE(peaks[1].Clipped);
    EXPECT_EQ(peaks[2].Step, 50);
    EXPECT_FALSE(peaks[2].Clipped);
}

struct PlateauCase {
    const char* name;
    std::vector<double> lines;    // steps of Gaussian lines in the red channel (sigma 1.5)
    std::vector<double> heights;  // their heights in linear light, 1 = full scale
    bool redClipped;              // red reached 255 over the green plateau's middle as well
    std::vector<double> expected; // steps of the clipped peaks placed
};

class PlateauWithLines : public testing::TestWithParam<PlateauCase> {};

// Green clipped from 20 to 34; red, where it did not clip, shows the lines inside the plateau: each becomes a
// clipped peak at red's position, and the weighted curve's spikes on the plateau go. Where red shows nothing
// clear, or clipped too, the plateau's middle stays.
TEST_P(PlateauWithLines, EachLineARedChannelShowsIsOnePeak)
{
    const PlateauCase& c = GetParam();
    std::vector<fm::Peak> peaks = {peakAt(5, 40), peakAt(19.6, 250), peakAt(27, 240), peakAt(34.4, 251),
                                   peakAt(50, 90)};
    fm::ClippedChannels clipped;
    clipped.Marks.assign(60, 0);
    clipped.Curves[0].assign(60, 2);
    clipped.Curves[1].assign(60, 10);
    clipped.Curves[2].assign(60, 1);
    for (size_t i = 20; i <= 34; ++i) {
        clipped.Marks[i] = fm::SaturatedGreen;
        clipped.Curves[1][i] = 255;
    }
    // Lines add in linear light; the curve holds sRGB codes.
    for (size_t i = 0; i < 60; ++i) {
        double light = 0.001;
        for (size_t l = 0; l < c.lines.size(); ++l) {
            const double t = (static_cast<double>(i) - c.lines[l]) / 1.5;
            light += c.heights[l] * std::exp(-0.5 * t * t);
        }
        clipped.Curves[0][i] = 255 * (1.055 * std::pow(light, 1 / 2.4) - 0.055);
    }
    if (c.redClipped)
        for (size_t i = 25; i <= 29; ++i) {
            clipped.Marks[i] |= fm::SaturatedRed;
            clipped.Curves[0][i] = 255;
        }
    fm::PlaceClippedPeaks(peaks, clipped, [](double step) { return 400 + step; });
    std::vector<double> placed;
    for (const fm::Peak& peak : peaks) {
        if (peak.Clipped) {
            placed.push_back(peak.Step);
            EXPECT_EQ(peak.Height, 251);
            EXPECT_NEAR(peak.Wavelength, 400 + peak.Step, 1e-9);
        } else {
            EXPECT_TRUE(peak.Step < 18 || peak.Step > 36) << peak.Step;
        }
    }
    ASSERT_EQ(placed.size(), c.expected.size());
    for (size_t i = 0; i < placed.size(); ++i)
        EXPECT_NEAR(placed[i], c.expected[i], 0.05) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlateauWithLines,
    testing::Values(PlateauCase{"lineBesideBand", {24, 30.3}, {0.01, 0.08}, false, {24, 30.3}},
                    PlateauCase{"oneLineOffCentre", {31.2}, {0.05}, false, {31.2}},
                    PlateauCase{"tooFaintInRed", {30}, {0.0001}, false, {27}},
                    PlateauCase{"redClippedToo", {27}, {0.5}, true, {27}}),
    [](const testing::TestParamInfo<PlateauCase>& info) { return info.param.name; });

TEST(PlaceClippedPeaks, WithoutMarksNothingChanges)
{
    std::vector<fm::Peak> peaks = {peakAt(5, 40), peakAt(19.6, 250)};
    fm::PlaceClippedPeaks(peaks, fm::ClippedChannels{}, [](double step) { return step; });
    ASSERT_EQ(peaks.size(), 2u);
    EXPECT_EQ(peaks[1].Step, 19.6);
    EXPECT_FALSE(peaks[1].Clipped);
}

struct ClippedScene {
    const char* name;
    double peak;     // linear exposure of the brightest channel, 1 = full scale
    double blooming; // of the excess charge
    double tilt;     // degrees
    double slit;     // px, FWHM of the slit image
    bool jpeg;
};

class OverexposedLamp : public testing::TestWithParam<ClippedScene> {};

// Mercury's lines overexposed until they clip (at the strongest, into a white core): each clipped line is
// one peak, marked, at the middle of its plateau, within a third of a pixel of where the grating puts it.
TEST_P(OverexposedLamp, ClippedLinesSitInTheMiddleOfTheirPlateaus)
{
    const ClippedScene& c = GetParam();
    SpectrographSetup optics;
    optics.TiltDegrees = c.tilt;
    optics.SlitPixels = c.slit;
    optics.LastWavelength = 640;
    CameraSetup camera;
    camera.Peak = c.peak;
    camera.Blooming = c.blooming;
    camera.Jpeg = c.jpeg;
    camera.Seed = 3;
    const LampPhotoRenderer renderer(optics);
    const fm::Bitmap32 photo = renderer.Render(MercuryLamp(), camera);
    double x0, y0, x1, y1;
    renderer.PointOf(380, x0, y0);
    renderer.PointOf(630, x1, y1);
    const fm::TMeasureParams line = LineParams(static_cast<float>(x0), static_cast<float>(y0),
                                               static_cast<float>(x1), static_cast<float>(y1), 21, 380, 630);
    fm::ClippedChannels clipped;
    const std::vector<double> curve = fm::PlainWeightedCurve(photo, line, &clipped);
    const std::vector<fm::Peak> peaks =
        fm::WeightedCurvePeaks(curve, line, std::nullopt, fm::LineKind::Emission, clipped);
    const double length = std::hypot(x1 - x0, y1 - y0);
    for (double wavelength : {435.833, 546.074}) {
        SCOPED_TRACE(wavelength);
        double x, y;
        renderer.PointOf(wavelength, x, y);
        const double truth = ((x - x0) * (x1 - x0) + (y - y0) * (y1 - y0)) / length * line.StepCount / length;
        const fm::Peak* found = fm::NearestPeak(peaks, truth, 4);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->Clipped, c.peak > 1.5);
        // Along the band, in pixels, between the picture point the peak's light comes from and the truth.
        const fm::PicturePoint point = fm::SampledStepPoint(line, found->Step);
        const double miss = ((point.X - x) * (x1 - x0) + (point.Y - y) * (y1 - y0)) / length;
        EXPECT_NEAR(miss, 0, 0.35);
        // No second peak of the same line: the plateau's edge spikes are gone.
        for (const fm::Peak& other : peaks) {
            if (&other != found) {
                EXPECT_GT(std::fabs(other.Step - found->Step), 4) << other.Step;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, OverexposedLamp,
                         testing::Values(ClippedScene{"withinFullScale", 0.9, 0, 0, 3, false},
                                         ClippedScene{"twiceFullScale", 2, 0, 0, 3, false},
                                         ClippedScene{"whiteCore", 8, 0.3, 0, 3, false},
                                         ClippedScene{"tiltedBlooming", 5, 0.5, 6, 3.5, false},
                                         ClippedScene{"wideLinesJpeg", 4, 0.3, 3, 8.2, true}),
                         [](const testing::TestParamInfo<ClippedScene>& info) { return info.param.name; });

struct BandBesideLine {
    const char* name;
    double peak; // linear exposure of the brightest channel
    double tilt; // degrees
    bool jpeg;
};

class ClippedBesideBand : public testing::TestWithParam<BandBesideLine> {};

// A fluorescent lamp overexposed until mercury's 546 nm line clips in green together with terbium's broad
// band beside it: the green plateau spans both, and its middle lies nanometres blue of the line. The peak is
// where the grating puts the line, within half a pixel.
TEST_P(ClippedBesideBand, LineIsPlacedWithoutTheBand)
{
    const BandBesideLine& c = GetParam();
    SpectrographSetup optics;
    optics.TiltDegrees = c.tilt;
    optics.LastWavelength = 640;
    CameraSetup camera;
    camera.Peak = c.peak;
    camera.Jpeg = c.jpeg;
    camera.Seed = 5;
    LampSpectrum lamp = FluorescentLamp();
    lamp.Features.push_back({545.5, 2.5, 5}); // terbium's band from 543 to 548 nm
    const LampPhotoRenderer renderer(optics);
    const fm::Bitmap32 photo = renderer.Render(lamp, camera);
    double x0, y0, x1, y1;
    renderer.PointOf(380, x0, y0);
    renderer.PointOf(630, x1, y1);
    const fm::TMeasureParams line = LineParams(static_cast<float>(x0), static_cast<float>(y0),
                                               static_cast<float>(x1), static_cast<float>(y1), 21, 380, 630);
    fm::ClippedChannels clipped;
    const std::vector<double> curve = fm::PlainWeightedCurve(photo, line, &clipped);
    const std::vector<fm::Peak> peaks =
        fm::WeightedCurvePeaks(curve, line, std::nullopt, fm::LineKind::Emission, clipped);
    const double length = std::hypot(x1 - x0, y1 - y0);
    double x, y;
    renderer.PointOf(546.074, x, y);
    const double truth = ((x - x0) * (x1 - x0) + (y - y0) * (y1 - y0)) / length * line.StepCount / length;
    const fm::Peak* found = fm::NearestPeak(peaks, truth, 8);
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(found->Clipped);
    const fm::PicturePoint point = fm::SampledStepPoint(line, found->Step);
    const double miss = ((point.X - x) * (x1 - x0) + (point.Y - y) * (y1 - y0)) / length;
    EXPECT_NEAR(miss, 0, 0.5);
}

INSTANTIATE_TEST_SUITE_P(Scenes, ClippedBesideBand,
                         testing::Values(BandBesideLine{"level", 2, 0, false},
                                         BandBesideLine{"bright", 3, 0, false},
                                         BandBesideLine{"tiltedJpeg", 2.5, 3, true}),
                         [](const testing::TestParamInfo<BandBesideLine>& info) { return info.param.name; });

// A photo exposed within full scale: no peak is marked, and the peaks are those found without the marks.
TEST(OverexposedLamp, NothingClippedNothingChanges)
{
    SpectrographSetup optics;
    optics.LastWavelength = 640;
    const LampPhotoRenderer renderer(optics);
    const fm::Bitmap32 photo = renderer.Render(MercuryLamp(), CameraSetup{});
    double x0, y0, x1, y1;
    renderer.PointOf(380, x0, y0);
    renderer.PointOf(630, x1, y1);
    const fm::TMeasureParams line =
        LineParams(std::round(x0), std::round(y0), std::round(x1), std::round(y1), 21, 380, 630);
    fm::ClippedChannels clipped;
    const std::vector<double> curve = fm::PlainWeightedCurve(photo, line, &clipped);
    EXPECT_EQ(curve, fm::PlainWeightedCurve(photo, line));
    const std::vector<fm::Peak> marked =
        fm::WeightedCurvePeaks(curve, line, std::nullopt, fm::LineKind::Emission, clipped);
    const std::vector<fm::Peak> plain =
        fm::WeightedCurvePeaks(curve, line, std::nullopt, fm::LineKind::Emission);
    ASSERT_EQ(marked.size(), plain.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(marked[i].Step, plain[i].Step);
        EXPECT_FALSE(marked[i].Clipped);
    }
}

} // namespace
