#include "measure/calibration/AutoCalibration.h"
#include "LampPhotoRenderer.h"
#include "common/MeasureFixtures.h"
#include "measure/profile/Profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <string>

using namespace fmtest;

namespace {

struct Photo {
    LampPhotoRenderer renderer;
    fm::TMeasureParams line;
    std::vector<double> curve;
};

enum class Lamp { Fluorescent, WeakMercuryFluorescent, Mercury, Sun, Comb };

LampSpectrum spectrum(Lamp lamp)
{
    switch (lamp) {
    case Lamp::Fluorescent:
        return FluorescentLamp();
    case Lamp::WeakMercuryFluorescent: {
        // Mercury's 546 nm line faint beside terbium's: the terbium peak must not pass for it.
        LampSpectrum weak = FluorescentLamp();
        for (SpectralFeature& feature : weak.Features)
            if (feature.Wavelength == 546.074)
                feature.Strength = 0.5;
        return weak;
    }
    case Lamp::Mercury:
        return MercuryLamp();
    case Lamp::Sun:
        return Sunlight();
    case Lamp::Comb:
        return LineComb(400, 700, 7.3);
    }
    return {};
}

// A lamp photographed through a 1000 lines/mm grating, the line drawn along the band from about 380 to
// 770 nm with the true end wavelengths; rendered once per setup.
const Photo& photograph(Lamp lamp, double focal, double tilt, bool jpeg)
{
    static std::map<std::tuple<Lamp, double, double, bool>, Photo> photos;
    const auto key = std::make_tuple(lamp, focal, tilt, jpeg);
    if (const auto found = photos.find(key); found != photos.end())
        return found->second;
    SpectrographSetup optics;
    optics.FocalPixels = focal;
    optics.TiltDegrees = tilt;
    optics.LastWavelength = 780;
    CameraSetup camera;
    camera.Jpeg = jpeg;
    camera.Seed = 7;
    Photo photo{LampPhotoRenderer(optics), {}, {}};
    const fm::Bitmap32 bitmap = photo.renderer.Render(spectrum(lamp), camera);
    double x0, y0, x1, y1;
    photo.renderer.PointOf(380, x0, y0);
    photo.renderer.PointOf(770, x1, y1);
    photo.line = LineParams(std::round(x0), std::round(y0), std::round(x1), std::round(y1), 25);
    photo.line.LS = static_cast<float>(photo.renderer.WavelengthAt(photo.line.XS, photo.line.YS));
    photo.line.LE = static_cast<float>(photo.renderer.WavelengthAt(photo.line.XE, photo.line.YE));
    const fm::MeasureResult profile = fm::ComputeProfile(bitmap, photo.line);
    for (const fm::SeriesPoint& point : profile.curves.All.Points())
        photo.curve.push_back(point.y);
    return photos.emplace(key, std::move(photo)).first->second;
}

fm::AutoCalibrationResult calibrate(const Photo& photo, const std::string& key, bool guess,
                                    double guessFirst = 0, double guessLast = 0)
{
    fm::TMeasureParams guessed = photo.line;
    guessed.LS += static_cast<float>(guessFirst);
    guessed.LE += static_cast<float>(guessLast);
    fm::AutoCalibrationOptions options;
    options.UseGuess = guess;
    options.EncodedFullScale = 255;
    return fm::AutoCalibrate(photo.curve, guessed, *fm::FindLineList(key), options);
}

struct AutoCase {
    const char* key;
    Lamp lamp;
    double focal, tilt;
    bool jpeg;
    bool guess;
    double guessFirst, guessLast;
    std::vector<double> mustUse, mustNotUse;
    double rms; // nm, most the scale may miss the truth by across the lines fitted on
};

class AutoCalibration : public testing::TestWithParam<AutoCase> {};

TEST_P(AutoCalibration, RecognisesTheLampAndFitsOnItsPreciseLines)
{
    const AutoCase& c = GetParam();
    const Photo& photo = photograph(c.lamp, c.focal, c.tilt, c.jpeg);
    const fm::AutoCalibrationResult result = calibrate(photo, c.key, c.guess, c.guessFirst, c.guessLast);

    double low = 1e9, high = 0;
    for (const fm::IdentifiedLine& identified : result.Lines) {
        const fm::PicturePoint point = fm::SampledStepPoint(photo.line, identified.Found.Step);
        const double truth = photo.renderer.WavelengthAt(point.X, point.Y);
        // Fitted lines lie where the list says; others are pattern lines and blends, near their places.
        EXPECT_NEAR(truth, identified.Line.Wavelength, identified.Used ? 0.3 : 1.2)
            << identified.Line.Wavelength;
        EXPECT_NEAR(identified.Found.Wavelength, truth, identified.Used ? 0.3 : 1.2)
            << identified.Line.Wavelength;
        if (identified.Used) {
            low = std::min(low, identified.Line.Wavelength);
            high = std::max(high, identified.Line.Wavelength);
        }
    }
    const auto used = [&](double wavelength) {
        return std::any_of(result.Lines.begin(), result.Lines.end(),
                           [&](const fm::IdentifiedLine& identified) {
                               return identified.Line.Wavelength == wavelength && identified.Used;
                           });
    };
    for (double wavelength : c.mustUse)
        EXPECT_TRUE(used(wavelength)) << wavelength;
    for (double wavelength : c.mustNotUse)
        EXPECT_FALSE(used(wavelength)) << wavelength;
    EXPECT_EQ(static_cast<size_t>(std::count_if(result.Lines.begin(), result.Lines.end(),
                                                [](const fm::IdentifiedLine& line) { return line.Used; })),
              result.Fit.Points.size());

    // The scale against the truth along the band, across the lines fitted on.
    double squares = 0;
    int count = 0;
    for (double wavelength = low; wavelength <= high; wavelength += 1, ++count) {
        double x, y;
        photo.renderer.PointOf(wavelength, x, y);
        const double error = fm::CalibratedWavelength(result.Fit, x, y) - wavelength;
        squares += error * error;
    }
    const double rms = std::sqrt(squares / count);
    std::cout << c.key << ": scale off by " << rms << " nm RMS from " << low << " to " << high << " nm, "
              << (result.Fit.Model == fm::CalibrationModel::Physical
                      ? "physical model"
                      : "degree " + std::to_string(result.Fit.Degree()))
              << "\n";
    EXPECT_LE(rms, c.rms);
}

// Sunlight offers few precise lines where a camera sees (calcium's H and K close together, hydrogen's F and
// C): a quadratic, off by about half a nanometre.
INSTANTIATE_TEST_SUITE_P(
    Lamps, AutoCalibration,
    testing::Values(
        AutoCase{"cfl",
                 Lamp::Fluorescent,
                 1700,
                 0,
                 false,
                 true,
                 15,
                 -15,
                 {404.656, 435.833, 546.074, 611.6},
                 {},
                 0.1},
        AutoCase{"cfl",
                 Lamp::Fluorescent,
                 1300,
                 2,
                 true,
                 true,
                 -15,
                 12,
                 {404.656, 435.833, 546.074, 611.6},
                 {576.96, 579.066},
                 0.15}, // 1.5 px/nm: the yellow pair merges
        AutoCase{"cfl",
                 Lamp::Fluorescent,
                 1700,
                 0,
                 false,
                 false,
                 0,
                 0,
                 {404.656, 435.833, 546.074, 611.6},
                 {},
                 0.1},
        AutoCase{"cfl", Lamp::Fluorescent, 1300, 2, true, false, 0, 0, {404.656, 611.6}, {579.066}, 0.15},
        AutoCase{
            "cfl", Lamp::WeakMercuryFluorescent, 1700, 0, false, true, -10, 10, {404.656, 611.6}, {}, 0.1},
        AutoCase{"hg",
                 Lamp::Mercury,
                 1700,
                 0,
                 false,
                 true,
                 -12,
                 15,
                 {404.656, 435.833, 546.074, 576.96, 579.066},
                 {},
                 0.05},
        AutoCase{"hg", Lamp::Mercury, 1300, 2, true, false, 0, 0, {404.656, 435.833, 546.074}, {}, 0.05},
        AutoCase{"sun", Lamp::Sun, 1700, 0, false, true, 15, 15, {486.134, 656.281}, {588.995, 589.592}, 0.7},
        AutoCase{"sun", Lamp::Sun, 1300, 2, true, true, -15, -10, {486.134, 656.281}, {}, 0.7},
        AutoCase{"sun", Lamp::Sun, 1700, 0, true, false, 0, 0, {486.134, 656.281}, {}, 0.7}));

struct WrongCase {
    const char* key;
    Lamp lamp;
    bool guess;
};

class AutoCalibrationRefuses : public testing::TestWithParam<WrongCase> {};

TEST_P(AutoCalibrationRefuses, ALampWhoseLinesAreNotInThePhoto)
{
    const WrongCase& c = GetParam();
    const Photo& photo = photograph(c.lamp, 1700, 0, false);
    const std::string message = ThrownMessage([&] { calibrate(photo, c.key, c.guess); });
    EXPECT_NE(
        message.find("„" + fm::FindLineList(c.key)->DisplayName + "“ sind im Spektrum nicht zu erkennen"),
        std::string::npos)
        << message;
}

INSTANTIATE_TEST_SUITE_P(
    Lamps, AutoCalibrationRefuses,
    testing::Values(WrongCase{"hg", Lamp::Comb, true}, WrongCase{"hg", Lamp::Comb, false},
                    WrongCase{"hg", Lamp::Sun, false}, WrongCase{"cfl", Lamp::Comb, true},
                    WrongCase{"cfl", Lamp::Comb, false}, WrongCase{"cfl", Lamp::Sun, true},
                    WrongCase{"cfl", Lamp::Sun, false}, WrongCase{"sun", Lamp::Comb, false},
                    WrongCase{"sun", Lamp::Mercury, false}, WrongCase{"sun", Lamp::Fluorescent, true},
                    WrongCase{"ne", Lamp::Comb, false}, WrongCase{"ne", Lamp::Fluorescent, false},
                    WrongCase{"h", Lamp::Fluorescent, false}));

struct BlurredCase {
    const char* name;
    double focal; // px
    double slit;  // px, FWHM of the slit image
    bool jpeg;
};

class BlurredFluorescentLamp : public testing::TestWithParam<BlurredCase> {};

// Blurred until mercury's green line merges with terbium's lines into one peak: only three sharp lines
// remain, which pin a quadratic without checking it (here 0.7 nm off between them; in real photos, where
// blur is not symmetric, nanometres). A straight scale misses them, so the lamp is refused with what was
// found.
TEST_P(BlurredFluorescentLamp, RefusedWithWhatWasFound)
{
    const BlurredCase& c = GetParam();
    SpectrographSetup optics;
    optics.FocalPixels = c.focal;
    optics.SlitPixels = c.slit;
    optics.LastWavelength = 780;
    CameraSetup camera;
    camera.Jpeg = c.jpeg;
    camera.Seed = 11;
    const LampPhotoRenderer renderer(optics);
    const fm::Bitmap32 bitmap = renderer.Render(FluorescentLamp(), camera);
    double x0, y0, x1, y1;
    renderer.PointOf(380, x0, y0);
    renderer.PointOf(770, x1, y1);
    fm::TMeasureParams line = LineParams(std::round(x0), std::round(y0), std::round(x1), std::round(y1), 25);
    line.LS = static_cast<float>(renderer.WavelengthAt(line.XS, line.YS)) + 10;
    line.LE = static_cast<float>(renderer.WavelengthAt(line.XE, line.YE)) - 10;
    std::vector<double> curve;
    const fm::MeasureResult profile = fm::ComputeProfile(bitmap, line); // held: the loop reads its points
    for (const fm::SeriesPoint& point : profile.curves.All.Points())
        curve.push_back(point.y);
    fm::AutoCalibrationOptions options;
    options.EncodedFullScale = 255;
    const std::string message =
        ThrownMessage([&] { fm::AutoCalibrate(curve, line, *fm::FindLineList("cfl"), options); });
    EXPECT_NE(message.find("nur die Linien bei 404,7, 435,8, 611,6 nm scharf zu erkennen"), std::string::npos)
        << message;
    EXPECT_NE(message.find("Hg 546,1"), std::string::npos) << message;
    EXPECT_NE(message.find("keine eigene scharfe Spitze"), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(Slits, BlurredFluorescentLamp,
                         testing::Values(BlurredCase{"png", 1700, 6, false},
                                         BlurredCase{"wider", 1300, 8, false},
                                         BlurredCase{"jpeg", 1700, 7, true}),
                         [](const testing::TestParamInfo<BlurredCase>& info) { return info.param.name; });

TEST(AutoCalibration, RefusesCurvesWithoutLines)
{
    const fm::TMeasureParams line = LineParams(10, 10, 610, 10, 5);
    fm::AutoCalibrationOptions options;
    options.EncodedFullScale = 255;
    for (const std::vector<double>& curve :
         {std::vector<double>{}, std::vector<double>(601, 40.0), std::vector<double>{1, 9, 1}}) {
        const std::string message =
            ThrownMessage([&] { fm::AutoCalibrate(curve, line, *fm::FindLineList("hg"), options); });
        EXPECT_NE(message.find("nicht zu erkennen"), std::string::npos) << message;
    }
}

} // namespace

// Level photos, PNG and JPEG, of many noise draws: the fluorescent lamp is recognised in every one. Mercury's
// yellow pair cuts each other's flanks and measures narrower than the other lines; that must not make
// europium's line look like a band.
TEST(AutoCalibration, EveryNoiseDrawOfALevelPhoto)
{
    SpectrographSetup optics;
    optics.LastWavelength = 780;
    const LampPhotoRenderer renderer(optics);
    double x0, y0, x1, y1;
    renderer.PointOf(380, x0, y0);
    renderer.PointOf(770, x1, y1);
    fm::TMeasureParams line = LineParams(std::round(x0), std::round(y0), std::round(x1), std::round(y1), 31);
    line.LS = static_cast<float>(renderer.WavelengthAt(line.XS, line.YS) + 10);
    line.LE = static_cast<float>(renderer.WavelengthAt(line.XE, line.YE) - 10);
    fm::AutoCalibrationOptions options;
    options.EncodedFullScale = 255;
    int failed = 0;
    for (const bool jpeg : {false, true})
        for (uint64_t seed = 1; seed <= 12; ++seed) {
            CameraSetup camera;
            camera.Jpeg = jpeg;
            camera.Seed = seed;
            const fm::MeasureResult profile =
                fm::ComputeProfile(renderer.Render(FluorescentLamp(), camera), line);
            std::vector<double> curve;
            for (const fm::SeriesPoint& point : profile.curves.All.Points())
                curve.push_back(point.y);
            try {
                const fm::AutoCalibrationResult result =
                    fm::AutoCalibrate(curve, line, *fm::FindLineList("cfl"), options);
                double worst = 0;
                for (double wavelength = 405; wavelength <= 611; wavelength += 1) {
                    double x, y;
                    renderer.PointOf(wavelength, x, y);
                    worst =
                        std::max(worst, std::fabs(fm::CalibratedWavelength(result.Fit, x, y) - wavelength));
                }
                EXPECT_LE(worst, 0.3) << (jpeg ? "JPEG" : "PNG") << ", seed " << seed;
            } catch (const std::exception& e) {
                ++failed;
                ADD_FAILURE() << (jpeg ? "JPEG" : "PNG") << ", seed " << seed << ": " << e.what();
            }
        }
    EXPECT_EQ(failed, 0);
}
