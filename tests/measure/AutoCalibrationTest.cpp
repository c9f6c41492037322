#include "measure/calibration/AutoCalibration.h"
#include "LampPhotoRenderer.h"
#include "common/MeasureFixtures.h"
#include "measure/calibration/WeightedCurvePeaks.h"
#include "measure/profile/Profile.h"
#include "measure/profile/SampledPosition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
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
// remain. They pin the physical model (a quadratic through them was 0.7 nm off between them, and was
// refused); the merged peak is not fitted on, it only checks that the scale puts mercury's line inside it.
TEST_P(BlurredFluorescentLamp, FitsTheSharpLinesAndChecksTheBlend)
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
    const fm::AutoCalibrationResult result =
        fm::AutoCalibrate(curve, line, *fm::FindLineList("cfl"), options);
    std::vector<double> fitted;
    for (const fm::CalibrationPoint& point : result.Fit.Points)
        fitted.push_back(point.Wavelength);
    EXPECT_EQ(fitted, (std::vector<double>{404.656, 435.833, 611.6}));
    for (double wavelength : {404.656, 435.833, 546.074, 611.6}) {
        double x, y;
        renderer.PointOf(wavelength, x, y);
        EXPECT_NEAR(fm::CalibratedWavelength(result.Fit, x, y), wavelength, 0.5) << wavelength;
    }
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

namespace {

// A fluorescent lamp as other people's spectroscopes photograph it: few pixels per nanometre, lines clipped
// with blooming, terbium's bands beside mercury's lines, a faint or missing 405 nm line, webcam channels,
// vertical, reversed and tilted bands, end fields well off.
struct FieldCase {
    const char* name;
    double focal;    // px; 1000 lines/mm: 280 px is about 3 nm per pixel, 840 px about 1 nm
    double tilt;     // degrees; 90 runs down the picture, 180 puts blue at the right
    double slit;     // px, FWHM of the slit image
    double exposure; // CameraSetup::Peak: above 1 the brightest lines clip
    double violet;   // strength of mercury's 405 nm line against the lamp's own; 0 leaves it out
    bool jpeg, webcam;
    double guessFirst, guessLast; // nm the end fields are off
};

LampSpectrum fieldLamp(double violet)
{
    LampSpectrum lamp = FluorescentLamp();
    for (SpectralFeature& feature : lamp.Features)
        if (feature.Wavelength == 404.656)
            feature.Strength *= violet;
    return lamp;
}

struct FieldPhoto {
    LampPhotoRenderer renderer;
    fm::TMeasureParams line;
    std::vector<double> curve;
    fm::ClippedChannels channels;
};

// Drawn from the picture's left (top) end to its right (bottom) end, as a user draws it.
FieldPhoto photographed(const SpectrographSetup& optics, const CameraSetup& camera, const LampSpectrum& lamp)
{
    FieldPhoto photo{LampPhotoRenderer(optics), {}, {}, {}};
    const fm::Bitmap32 bitmap = photo.renderer.Render(lamp, camera);
    double x0, y0, x1, y1;
    photo.renderer.PointOf(385, x0, y0);
    photo.renderer.PointOf(765, x1, y1);
    if (x0 + y0 > x1 + y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    photo.line = LineParams(std::round(x0), std::round(y0), std::round(x1), std::round(y1), 15);
    photo.line.LS = static_cast<float>(photo.renderer.WavelengthAt(photo.line.XS, photo.line.YS));
    photo.line.LE = static_cast<float>(photo.renderer.WavelengthAt(photo.line.XE, photo.line.YE));
    photo.curve = fm::PlainWeightedCurve(bitmap, photo.line, &photo.channels);
    return photo;
}

SpectrographSetup fieldOptics(double focal, double tilt, double slit)
{
    SpectrographSetup optics;
    optics.FocalPixels = focal;
    optics.TiltDegrees = tilt;
    optics.SlitPixels = slit;
    optics.LastWavelength = 780;
    optics.BandHeight = 30;
    return optics;
}

CameraSetup fieldCamera(double exposure, bool jpeg, bool webcam)
{
    CameraSetup camera;
    camera.Peak = exposure;
    camera.Blooming = exposure > 1 ? 0.3 : 0;
    camera.Jpeg = jpeg;
    camera.Responses = webcam ? ChannelResponses::Webcam : ChannelResponses::Camera;
    camera.Seed = 31;
    return camera;
}

FieldPhoto fieldPhoto(const FieldCase& c)
{
    return photographed(fieldOptics(c.focal, c.tilt, c.slit), fieldCamera(c.exposure, c.jpeg, c.webcam),
                        fieldLamp(c.violet));
}

// How far the scale puts a wavelength from where the renderer put it: nm, and pixels along the band.
struct Miss {
    double nm, px;
};

Miss missAt(const FieldPhoto& photo, const fm::Calibration& fit, double wavelength)
{
    double x, y;
    photo.renderer.PointOf(wavelength, x, y);
    const double nm = fm::CalibratedWavelength(fit, x, y) - wavelength;
    return {nm, std::fabs(nm) * photo.renderer.Dispersion(wavelength)};
}

class FieldFluorescentLamp : public testing::TestWithParam<FieldCase> {};

// Mercury's 436 and 546 nm lines and europium's 611.6 nm line (and 405 nm where it shows) within 1 nm and
// 4 px of the renderer's truth, every line recognised where it is: a wrong line is worse than a refusal,
// and none of these photos is ambiguous.
TEST_P(FieldFluorescentLamp, FindsItsLinesWithinANanometreAndFourPixels)
{
    const FieldCase& c = GetParam();
    const FieldPhoto photo = fieldPhoto(c);
    fm::TMeasureParams guessed = photo.line;
    guessed.LS += static_cast<float>(c.guessFirst);
    guessed.LE += static_cast<float>(c.guessLast);
    fm::AutoCalibrationResult result;
    try {
        result =
            fm::AutoCalibrateWeightedCurve(photo.curve, guessed, *fm::FindLineList("cfl"), photo.channels);
    } catch (const fm::UserError& error) {
        FAIL() << error.what();
    }
    for (const fm::IdentifiedLine& identified : result.Lines) {
        const fm::PicturePoint point = fm::SampledStepPoint(photo.line, identified.Found.Step);
        const double truth = photo.renderer.WavelengthAt(point.X, point.Y);
        // Fitted lines where the list says; bands and blends near their places.
        EXPECT_NEAR(truth, identified.Line.Wavelength, identified.Used ? 1.0 : 3.0)
            << identified.Line.Wavelength;
    }
    std::cout << c.name << " (" << std::fixed << std::setprecision(2) << 1 / photo.renderer.Dispersion(546)
              << " nm/px):";
    std::vector<double> goals = {435.833, 546.074, 611.6};
    if (c.violet >= 0.3)
        goals.insert(goals.begin(), 404.656);
    for (double wavelength : goals) {
        const Miss miss = missAt(photo, result.Fit, wavelength);
        std::cout << " " << std::setprecision(1) << wavelength << " " << std::showpos << std::setprecision(2)
                  << miss.nm << std::noshowpos << " nm";
        EXPECT_LE(std::fabs(miss.nm), 1.0) << wavelength;
        EXPECT_LE(miss.px, 4.0) << wavelength;
    }
    std::cout << "; fitted on";
    for (const fm::CalibrationPoint& point : result.Fit.Points)
        std::cout << " " << std::setprecision(1) << point.Wavelength;
    std::cout << (result.Notice.empty() ? "" : " (" + result.Notice + ")") << std::defaultfloat << "\n";
}

INSTANTIATE_TEST_SUITE_P(
    Photos, FieldFluorescentLamp,
    testing::Values(FieldCase{"sharp", 1700, 0, 3, 0.85, 1, false, false, 10, -10},
                    FieldCase{"clipped_blooming", 1700, 0, 3, 2.5, 1, false, false, -15, 15},
                    FieldCase{"one_nm_per_px", 840, 0, 3, 1.4, 1, true, false, 15, -12},
                    FieldCase{"two_nm_per_px", 420, 2, 2.5, 1.2, 1, true, true, -10, 15},
                    FieldCase{"three_nm_per_px", 280, 0, 2.5, 0.9, 1, false, false, 12, 12},
                    FieldCase{"faint_violet", 1000, 0, 3, 1.5, 0.1, true, true, -15, -15},
                    FieldCase{"no_violet_webcam", 900, 0, 3.5, 1.3, 0, true, true, 15, 10},
                    FieldCase{"vertical", 1000, 90, 3, 1.3, 1, true, false, -12, 12},
                    FieldCase{"reversed", 1000, 180, 3, 1.3, 1, true, true, 10, -15},
                    FieldCase{"tilted_12", 1200, 12, 3.5, 1.6, 1, true, false, 15, 15},
                    FieldCase{"reversed_vertical_blurred", 700, 270, 6, 1.2, 0.5, true, true, -10, 10}),
    [](const testing::TestParamInfo<FieldCase>& info) { return info.param.name; });

// Sunlight as a small spectroscope shows it: the strong lines among a crowd of weak dips 5-10 % deep and the
// noise's, on a black body's slope through the camera's channels. Where the sun is recognised, the scale puts
// G, F, b, D and C within a nanometre of the renderer's truth; where a render leaves too little of them (a
// webcam's infrared filter cuts C off, 2 nm per pixel blurs the weak dips away), it refuses rather than
// guess.
struct SunCase {
    FieldCase photo; // exposure below 1 (nothing clips); violet unused
    double weakDepth;
    bool recognised;
};

class FieldSun : public testing::TestWithParam<SunCase> {};

TEST_P(FieldSun, PutsTheStrongLinesWithinANanometreOrRefuses)
{
    const SunCase& c = GetParam();
    const FieldPhoto photo =
        photographed(fieldOptics(c.photo.focal, c.photo.tilt, c.photo.slit),
                     fieldCamera(c.photo.exposure, c.photo.jpeg, c.photo.webcam), FieldSunlight(c.weakDepth));
    fm::TMeasureParams guessed = photo.line;
    guessed.LS += static_cast<float>(c.photo.guessFirst);
    guessed.LE += static_cast<float>(c.photo.guessLast);
    const fm::LineList& sun = *fm::FindLineList("sun");
    if (!c.recognised) {
        const std::string message =
            ThrownMessage([&] { fm::AutoCalibrateWeightedCurve(photo.curve, guessed, sun, photo.channels); });
        EXPECT_NE(message.find("„" + sun.DisplayName + "“"), std::string::npos) << message;
        // And says what it found, that a user may set points there by hand.
        EXPECT_NE(message.find("(am ehesten "), std::string::npos) << message;
        std::cout << c.photo.name << ": " << message << "\n";
        return;
    }
    fm::AutoCalibrationResult result;
    try {
        result = fm::AutoCalibrateWeightedCurve(photo.curve, guessed, sun, photo.channels);
    } catch (const fm::UserError& error) {
        FAIL() << error.what();
    }
    for (const fm::IdentifiedLine& identified : result.Lines) {
        const fm::PicturePoint point = fm::SampledStepPoint(photo.line, identified.Found.Step);
        EXPECT_NEAR(photo.renderer.WavelengthAt(point.X, point.Y), identified.Line.Wavelength,
                    identified.Used ? 1.0 : 3.0)
            << identified.Line.Wavelength;
    }
    std::cout << c.photo.name << " (" << std::fixed << std::setprecision(2)
              << 1 / photo.renderer.Dispersion(546) << " nm/px):";
    for (double wavelength : {430.78, 486.134, 517.27, 589.3, 656.281}) {
        const Miss miss = missAt(photo, result.Fit, wavelength);
        std::cout << " " << std::setprecision(1) << wavelength << " " << std::showpos << std::setprecision(2)
                  << miss.nm << std::noshowpos << " nm";
        EXPECT_LE(std::fabs(miss.nm), 1.0) << wavelength;
    }
    std::cout << "; fitted on";
    for (const fm::CalibrationPoint& point : result.Fit.Points)
        std::cout << " " << std::setprecision(1) << point.Wavelength;
    std::cout << (result.Notice.empty() ? "" : " (" + result.Notice + ")") << std::defaultfloat << "\n";
}

INSTANTIATE_TEST_SUITE_P(
    Photos, FieldSun,
    testing::Values(SunCase{{"sharp", 1700, 0, 3, 0.85, 0, false, false, 10, -10}, 0.15, true},
                    SunCase{{"jpeg_tilted", 1700, 8, 3, 0.9, 0, true, false, -15, 12}, 0.15, true},
                    SunCase{{"weaker_jpeg", 1500, 0, 3, 0.9, 0, true, false, 12, 12}, 0.1, true},
                    SunCase{{"reversed_sharp", 1700, 180, 3, 0.85, 0, false, false, -10, 15}, 0.15, true},
                    SunCase{{"one_nm_per_px", 840, 0, 3, 0.9, 0, false, false, -15, 12}, 0.15, true},
                    SunCase{{"webcam_tilted", 1200, 8, 3.5, 0.9, 0, true, true, 12, 12}, 0.15, false},
                    SunCase{{"two_nm_per_px", 420, 0, 2.5, 0.9, 0, true, true, -10, 10}, 0.15, false}),
    [](const testing::TestParamInfo<SunCase>& info) { return info.param.photo.name; });

// Mercury's 546 nm line on terbium's band, both overexposed into one green top, at 1 to 2 nm per pixel: that
// top lies where the band pulls it. A line far narrower than a band of like power stands far higher, and
// the channels that see green weakly still show it (the overexposed line's core).
struct MergedCase {
    const char* name;
    double focal;    // px; 1000 lines/mm: 840 px is about 1 nm per pixel, 420 px about 2
    double tilt;     // degrees
    double slit;     // px, FWHM of the slit image
    double exposure; // CameraSetup::Peak
    double gain;     // CameraSetup::ProcessingGain: below 1 the clipped top reads below 255, unmarked
    double band;     // power of terbium's band at 543.5 nm against mercury's line
    double bandFwhm; // nm
    bool jpeg, webcam;
    // Whether the line shows a peak of its own in a channel; else the band is as high as the line in every
    // channel and the line is not fitted on: the other lines place the scale.
    bool ownPeak;
};

// Terbium's lines beside mercury's green one as a single band.
LampSpectrum mergedLamp(const MergedCase& c)
{
    LampSpectrum lamp = FluorescentLamp();
    double mercury = 0;
    for (const SpectralFeature& feature : lamp.Features)
        if (feature.Wavelength == 546.074)
            mercury = feature.Strength;
    std::erase_if(lamp.Features, [](const SpectralFeature& feature) {
        return feature.Wavelength == 542.5 || feature.Wavelength == 544.9;
    });
    lamp.Features.push_back({543.5, c.band * mercury, c.bandFwhm});
    return lamp;
}

// The peak whose wavelength lies nearest; none without peaks.
const fm::Peak* nearestPeak(const std::vector<fm::Peak>& peaks, double wavelength)
{
    const fm::Peak* nearest = nullptr;
    for (const fm::Peak& peak : peaks)
        if (!nearest || std::fabs(peak.Wavelength - wavelength) < std::fabs(nearest->Wavelength - wavelength))
            nearest = &peak;
    return nearest;
}

// The true wavelength of the light at a step of the photo's line.
double trueNmAt(const FieldPhoto& photo, double step)
{
    const fm::PicturePoint point = fm::SampledStepPoint(photo.line, step);
    return photo.renderer.WavelengthAt(point.X, point.Y);
}

class MergedGreenLine : public testing::TestWithParam<MergedCase> {};

// The scale at mercury's true place within 1 nm and 4 px. Where the line shows a peak of its own, it is
// fitted on there (within 1 nm of its true place) and reported there among the peaks, as the calibration took
// it; where it does not, it is not fitted on.
TEST_P(MergedGreenLine, PlacesMercurysLineByItsOwnPeak)
{
    const MergedCase& c = GetParam();
    CameraSetup camera = fieldCamera(c.exposure, c.jpeg, c.webcam);
    camera.ProcessingGain = c.gain;
    const FieldPhoto photo = photographed(fieldOptics(c.focal, c.tilt, c.slit), camera, mergedLamp(c));
    const fm::LineList& lamp = *fm::FindLineList("cfl");
    fm::AutoCalibrationResult result;
    try {
        result = fm::AutoCalibrateWeightedCurve(photo.curve, photo.line, lamp, photo.channels);
    } catch (const fm::UserError& error) {
        FAIL() << error.what();
    }
    const auto mercury =
        std::find_if(result.Lines.begin(), result.Lines.end(),
                     [](const fm::IdentifiedLine& line) { return line.Line.Wavelength == 546.074; });
    // A faint line may also be taken for terbium's band alone.
    const bool used = mercury != result.Lines.end() && mercury->Used;
    const double placed = mercury != result.Lines.end() ? trueNmAt(photo, mercury->Found.Step) : std::nan("");
    const Miss scale = missAt(photo, result.Fit, 546.074);
    const std::vector<fm::Peak> peaks = fm::WeightedCurvePeaks(photo.curve, photo.line, result.Fit,
                                                               fm::LineKind::Emission, photo.channels, &lamp);
    const std::vector<fm::Peak> merged =
        fm::WeightedCurvePeaks(photo.curve, photo.line, result.Fit, fm::LineKind::Emission, photo.channels);
    const fm::Peak* reported = nearestPeak(peaks, 546.074);
    const fm::Peak* top = nearestPeak(merged, 546.074);
    ASSERT_TRUE(reported && top);
    std::cout << c.name << " (" << std::fixed << std::setprecision(2) << 1 / photo.renderer.Dispersion(546)
              << " nm/px): merged top at " << trueNmAt(photo, top->Step) << " nm"
              << (top->Clipped ? " (clipped)" : "") << ", line placed at " << placed << " nm, scale there "
              << std::showpos << scale.nm << std::noshowpos << " nm; fitted on";
    for (const fm::CalibrationPoint& point : result.Fit.Points)
        std::cout << " " << std::setprecision(1) << point.Wavelength;
    std::cout << std::defaultfloat << "\n";

    EXPECT_LE(std::fabs(scale.nm), 1.0);
    EXPECT_LE(scale.px, 4.0);
    EXPECT_EQ(used, c.ownPeak);
    if (c.ownPeak) {
        EXPECT_NEAR(placed, 546.074, 1.0);
        const double reportedTruth = trueNmAt(photo, reported->Step);
        EXPECT_NEAR(reportedTruth, 546.074, 1.0);
        EXPECT_NEAR(reported->Wavelength, reportedTruth, 1.0);
    }
}

// Terbium's band of mercury's power but twice its width or more: overexposed, both clip in green into one
// top, and the line shows apart in red and blue. As high as the line in every channel, or of several times
// its power, the band hides it: then the line must not be fitted on at the band's peak.
INSTANTIATE_TEST_SUITE_P(
    Photos, MergedGreenLine,
    testing::Values(MergedCase{"clipped_at_255", 840, 0, 2, 4, 1, 1, 4, false, false, true},
                    MergedCase{"clipped_at_250", 840, 0, 2, 4, 0.96, 1, 4, false, false, true},
                    MergedCase{"two_nm_per_px", 420, 0, 2, 4, 0.96, 1, 4, true, false, true},
                    MergedCase{"webcam_reversed", 600, 180, 2.5, 4, 0.96, 1, 4, true, true, true},
                    MergedCase{"tilted_vertical", 840, 95, 2, 4, 0.96, 1, 4, true, false, true},
                    MergedCase{"band_as_high", 700, 0, 2, 5, 0.97, 1.5, 4, true, false, false},
                    MergedCase{"faint_line", 840, 0, 2, 4, 0.96, 4, 4, false, false, false},
                    MergedCase{"faint_line_wide_band", 600, 0, 2.5, 6, 0.96, 3, 5, true, false, false},
                    MergedCase{"faint_line_webcam", 840, 0, 2, 8, 1, 6, 5, true, true, false}),
    [](const testing::TestParamInfo<MergedCase>& info) { return info.param.name; });

// A spike of one step (a hot pixel, compression) a few nanometres from mercury's faint yellow pair, at
// 1.35 nm per pixel: it may mark the pattern but must not be fitted on as one of the pair (which bent the
// scale until the lamp was no longer recognised).
TEST(AutoCalibration, FitsOnNoSpike)
{
    LampSpectrum lamp = FluorescentLamp();
    for (SpectralFeature& feature : lamp.Features)
        if (feature.Wavelength == 576.960 || feature.Wavelength == 579.066)
            feature.Strength = 0.02;
    FieldPhoto photo = photographed(fieldOptics(620, 0, 2.5), fieldCamera(0.9, false, false), lamp);
    const double at = photo.renderer.StepOf(photo.line, 580.5);
    const size_t spike = static_cast<size_t>(std::lround(at));
    photo.curve[spike] +=
        0.5 * (*std::max_element(photo.curve.begin(), photo.curve.end()) - photo.curve[spike]);
    const fm::AutoCalibrationResult result =
        fm::AutoCalibrateWeightedCurve(photo.curve, photo.line, *fm::FindLineList("cfl"), photo.channels);
    for (const fm::IdentifiedLine& identified : result.Lines)
        EXPECT_FALSE(identified.Used && std::fabs(identified.Found.Step - static_cast<double>(spike)) < 1)
            << identified.Line.Wavelength;
    for (double wavelength : {435.833, 546.074, 611.6})
        EXPECT_LE(std::fabs(missAt(photo, result.Fit, wavelength).nm), 1.0) << wavelength;
}

// Every listed lamp, rendered ideally with each of its lines where the end fields put them, calibrates to
// its lines.
class IdealLamp : public testing::TestWithParam<const char*> {};

TEST_P(IdealLamp, CalibratesOnEveryListedLine)
{
    const fm::LineList& lamp = *fm::FindLineList(GetParam());
    std::vector<double> wavelengths;
    for (const fm::KnownLine& line : lamp.Lines)
        wavelengths.push_back(line.Wavelength);
    const bool dips = lamp.Kind == fm::LineKind::Absorption;
    SpectrographSetup optics;
    optics.LastWavelength = 780;
    CameraSetup camera;
    camera.Seed = 5;
    const LampPhotoRenderer renderer(optics);
    // Dips of their own width, so that the instrument's blur leaves them 5 to 10 % deep.
    LampSpectrum spectrum = LinesAt(wavelengths, dips, 0.08, dips ? 1.0 : 0.05);
    for (size_t i = 0; dips && i < spectrum.Features.size(); ++i)
        spectrum.Features[i].Strength = i % 2 ? 0.18 : 0.09;
    const fm::Bitmap32 bitmap = renderer.Render(spectrum, camera);
    double x0, y0, x1, y1;
    renderer.PointOf(380, x0, y0);
    renderer.PointOf(770, x1, y1);
    fm::TMeasureParams line = LineParams(std::round(x0), std::round(y0), std::round(x1), std::round(y1), 25);
    line.LS = static_cast<float>(renderer.WavelengthAt(line.XS, line.YS));
    line.LE = static_cast<float>(renderer.WavelengthAt(line.XE, line.YE));
    fm::ClippedChannels channels;
    const std::vector<double> curve = fm::PlainWeightedCurve(bitmap, line, &channels);
    fm::AutoCalibrationResult result;
    try {
        result = fm::AutoCalibrateWeightedCurve(curve, line, lamp, channels);
    } catch (const fm::UserError& error) {
        FAIL() << error.what();
    }
    // Across the lines fitted on: beyond them lie lines the camera hardly sees (sunlight's H and K, A and B).
    double low = 1e9, high = 0;
    for (const fm::CalibrationPoint& point : result.Fit.Points) {
        low = std::min(low, point.Wavelength);
        high = std::max(high, point.Wavelength);
    }
    double worst = 0;
    for (double wavelength : wavelengths) {
        if (wavelength < low - 1 || wavelength > high + 1)
            continue;
        double x, y;
        renderer.PointOf(wavelength, x, y);
        worst = std::max(worst, std::fabs(fm::CalibratedWavelength(result.Fit, x, y) - wavelength));
    }
    std::cout << lamp.Key << ": fitted on";
    for (const fm::CalibrationPoint& point : result.Fit.Points)
        std::cout << " " << point.Wavelength << " (truth " << renderer.WavelengthAt(point.X, point.Y) << ")";
    std::cout << ", worst " << worst << " nm between them\n";
    EXPECT_GE(result.Fit.Points.size(), 2u);
    EXPECT_LE(worst, 0.5);
}

INSTANTIATE_TEST_SUITE_P(Lists, IdealLamp, testing::Values("cfl", "hg", "ne", "h", "sun", "laser"));

// A line drawn over part of the lamp's light pins two places with its sharp lines (mercury's 436 and 546 nm
// lines; terbium's bands beside them place nothing): the scale is the straight line through the two, said so.
TEST(AutoCalibration, TwoLinesGiveALinearScaleWithANotice)
{
    SpectrographSetup optics;
    optics.LastWavelength = 780;
    const LampPhotoRenderer renderer(optics);
    const fm::Bitmap32 bitmap = renderer.Render(FluorescentLamp(), CameraSetup{});
    double x0, y0, x1, y1;
    renderer.PointOf(420, x0, y0);
    renderer.PointOf(565, x1, y1);
    fm::TMeasureParams line = LineParams(std::round(x0), std::round(y0), std::round(x1), std::round(y1), 25);
    line.LS = static_cast<float>(renderer.WavelengthAt(line.XS, line.YS)) + 5;
    line.LE = static_cast<float>(renderer.WavelengthAt(line.XE, line.YE)) - 5;
    fm::ClippedChannels channels;
    const std::vector<double> curve = fm::PlainWeightedCurve(bitmap, line, &channels);
    const fm::AutoCalibrationResult result =
        fm::AutoCalibrateWeightedCurve(curve, line, *fm::FindLineList("cfl"), channels);
    ASSERT_EQ(result.Fit.Points.size(), 2u);
    EXPECT_EQ(result.Fit.Degree(), 1);
    EXPECT_NE(result.Notice.find("Nur 2 Linien erkannt (435,8, 546,1 nm): lineare Skala"), std::string::npos)
        << result.Notice;
    EXPECT_EQ(result.Fit.Notice, result.Notice);
    for (double wavelength : {435.833, 546.074}) {
        double x, y;
        renderer.PointOf(wavelength, x, y);
        EXPECT_NEAR(fm::CalibratedWavelength(result.Fit, x, y), wavelength, 0.1);
    }
}

} // namespace
