#include "LampPhotoRenderer.h"
#include "common/MeasureFixtures.h"
#include "measure/AutoCalibration.h"
#include "measure/Profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>

using namespace fmtest;

namespace {

struct Photo {
    LampPhotoRenderer renderer;
    fm::TMeasureParams line;
    std::vector<double> curve;
};

// A lamp photographed with a 1000 lines/mm grating; the line drawn along the band from about 380 to 720 nm.
Photo photograph(const LampSpectrum& lamp, double focal, double tilt, bool jpeg, uint64_t seed)
{
    SpectrographSetup optics;
    optics.FocalPixels = focal;
    optics.TiltDegrees = tilt;
    optics.LastWavelength = 780;
    CameraSetup camera;
    camera.Jpeg = jpeg;
    camera.Seed = seed;
    Photo photo{LampPhotoRenderer(optics), {}, {}};
    const fm::Bitmap32 bitmap = photo.renderer.Render(lamp, camera);
    double x0, y0, x1, y1;
    photo.renderer.PointOf(380, x0, y0);
    photo.renderer.PointOf(770, x1, y1);
    photo.line = LineParams(std::round(x0), std::round(y0), std::round(x1), std::round(y1), 25);
    photo.line.LS = static_cast<float>(photo.renderer.WavelengthAt(photo.line.XS, photo.line.YS));
    photo.line.LE = static_cast<float>(photo.renderer.WavelengthAt(photo.line.XE, photo.line.YE));
    fm::ProfileSeries profile;
    fm::ComputeProfile(bitmap, photo.line, false, {}, profile);
    for (const fm::SeriesPoint& point : profile.All.Points())
        photo.curve.push_back(point.y);
    return photo;
}

struct AutoCase {
    const char* lamp;
    double focal, tilt;
    bool jpeg;
    bool guess;
    double guessFirst, guessLast;
};

class AutoCalibration : public testing::TestWithParam<AutoCase> {};

TEST_P(AutoCalibration, RecognisesTheLampAndFitsOnItsPreciseLines)
{
    const AutoCase& c = GetParam();
    const std::string key = c.lamp;
    const LampSpectrum spectrum = key == "cfl" ? FluorescentLamp() : key == "hg" ? MercuryLamp() : Sunlight();
    Photo photo = photograph(spectrum, c.focal, c.tilt, c.jpeg, 7);
    fm::TMeasureParams guessed = photo.line;
    guessed.LS += static_cast<float>(c.guessFirst);
    guessed.LE += static_cast<float>(c.guessLast);
    fm::AutoCalibrationOptions options;
    options.UseGuess = c.guess;
    options.EncodedFullScale = 255;
    const fm::AutoCalibrationResult result =
        fm::AutoCalibrate(photo.curve, guessed, *fm::FindLineList(key), options);

    double low = 1e9, high = 0;
    for (const fm::IdentifiedLine& identified : result.Lines) {
        const fm::PicturePoint point = fm::SampledStepPoint(photo.line, identified.Found.Step);
        const double truth = photo.renderer.WavelengthAt(point.X, point.Y);
        std::cout << identified.Line.Wavelength << (identified.Used ? "*" : "") << " at " << truth << " w "
                  << identified.Found.Width << "\n";
        EXPECT_NEAR(truth, identified.Line.Wavelength, identified.Used ? 0.3 : 1.0) << identified.Line.Name;
        if (identified.Used) {
            low = std::min(low, identified.Line.Wavelength);
            high = std::max(high, identified.Line.Wavelength);
        }
    }
    // The scale against the truth along the band, across the lines fitted on.
    double squares = 0, worst = 0;
    int count = 0;
    for (double wavelength = low; wavelength <= high; wavelength += 1, ++count) {
        double x, y;
        photo.renderer.PointOf(wavelength, x, y);
        const double error = fm::CalibratedWavelength(result.Fit, x, y) - wavelength;
        squares += error * error;
        worst = std::max(worst, std::fabs(error));
    }
    std::cout << key << " span " << low << ".." << high << " rms " << std::sqrt(squares / count) << " worst "
              << worst << " degree " << result.Fit.Degree() << "\n";
}

INSTANTIATE_TEST_SUITE_P(
    Lamps, AutoCalibration,
    testing::Values(AutoCase{"cfl", 1700, 0, false, true, 15, -15}, AutoCase{"cfl", 1300, 2, true, true, -15, 12},
                    AutoCase{"cfl", 1700, 0, false, false, 0, 0}, AutoCase{"cfl", 1300, 2, true, false, 0, 0},
                    AutoCase{"hg", 1700, 0, false, true, -12, 15}, AutoCase{"hg", 1300, 2, true, false, 0, 0},
                    AutoCase{"sun", 1700, 0, false, true, 15, 15}, AutoCase{"sun", 1300, 2, true, true, -15, -10},
                    AutoCase{"sun", 1700, 0, true, false, 0, 0}));

} // namespace
namespace {
TEST(AutoCalibrationDebug, WrongLamps)
{
    for (const char* key : {"hg", "cfl", "sun", "ne", "h"})
        for (int which = 0; which < 4; ++which) {
            const LampSpectrum spectrum = which == 0 ? LineComb(400, 700, 7.3) : which == 1 ? FluorescentLamp() : which == 2 ? Sunlight() : MercuryLamp();
            Photo photo = photograph(spectrum, 1700, 0, false, 3);
            fm::AutoCalibrationOptions options;
            options.EncodedFullScale = 255;
            for (bool guess : {true, false}) {
                options.UseGuess = guess;
                try {
                    const auto r = fm::AutoCalibrate(photo.curve, photo.line, *fm::FindLineList(key), options);
                    const auto map = fm::CalibratedStepWavelength(r.Fit, photo.line);
                    const double a = map(0), b = map(photo.line.StepCount);
                    int expected = 0;
                    const auto& list = *fm::FindLineList(key);
                    for (const auto& l : list.Lines)
                        if (l.Wavelength >= std::min(a, b) && l.Wavelength <= std::max(a, b))
                            ++expected;
                    fm::PeakOptions po;
                    po.Dips = list.Kind == fm::LineKind::Absorption;
                    po.EncodedFullScale = 255;
                    auto peaks = fm::FindPeaks(photo.curve, map, po);
                    std::sort(peaks.begin(), peaks.end(), [](auto& x, auto& y) { return x.Prominence > y.Prominence; });
                    int explained = 0;
                    for (size_t i = 0; i < std::min<size_t>(6, peaks.size()); ++i)
                        for (const auto& l : list.Lines)
                            if (std::fabs(l.Wavelength - peaks[i].Wavelength) < 1) { ++explained; break; }
                    std::cout << key << " on " << which << " guess " << guess << ": recognised " << r.Lines.size() << " expected " << expected << " top6 explained " << explained << " rms " << r.Fit.Rms << "\n";
                } catch (const fm::UserError& e) {
                    std::cout << key << " on " << which << " guess " << guess << ": " << e.what() << "\n";
                }
            }
        }
}
}
