// The physical dispersion model (grating and lens) against the polynomial, on photos rendered from physics
// (LampPhotoRenderer): tilted bands, wide lines, curved lenses, JPEG, 0.4 to 3 nm per pixel. Each scale is
// read at the true picture points of wavelengths every 2 nm across the lines it was fitted on, and 40 nm
// beyond the outermost ones. Both are printed for the README; the goals are asserted for the new one.
#include "LampPhotoRenderer.h"
#include "common/MeasureFixtures.h"
#include "measure/calibration/AutoCalibration.h"
#include "measure/calibration/Calibration.h"
#include "measure/params/GermanNumber.h"
#include "measure/profile/Profile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

using namespace fmtest;

namespace {

constexpr double kFwhmPerSigma = 2.3548200450309493;
constexpr double kBeyond = 40; // nm

struct DispersionScene {
    const char* name;
    double grooves, incidence, focal, tilt, sigma, distortion;
    bool jpeg;
    // Whether the fluorescent lamp's lines stand apart enough to be recognised (mercury's 546 nm line beside
    // terbium's 543 nm band); where they merge, the automatic calibration refuses, as it should, and its row
    // is printed only.
    bool resolved;
};

const std::vector<DispersionScene>& dispersionScenes()
{
    static const std::vector<DispersionScene> table = {
        {"1000/mm, 2 px/nm, level, sigma 1 px, PNG", 1000, 0, 1700, 0, 1.0, 0, false, true},
        {"1000/mm, 3.5 px/nm, tilted 12 deg, sigma 3.5 px, JPEG", 1000, 0, 3000, 12, 3.5, 0, true, true},
        {"1000/mm, 3.5 px/nm, tilted 12 deg, sigma 3.5 px, curved lens, JPEG", 1000, 0, 3000, 12, 3.5, -0.2,
         true, true},
        {"1000/mm, 1.2 px/nm, tilted 5 deg, sigma 1.2 px, curved lens, JPEG", 1000, 0, 1000, 5, 1.2, -0.2,
         true, true},
        {"1000/mm, 2 px/nm, tilted 12 deg, sigma 3.5 px, JPEG", 1000, 0, 1700, 12, 3.5, 0, true, false},
        {"1000/mm, 1.4 nm/px, tilted 12 deg, sigma 3.5 px, curved lens, JPEG", 1000, 0, 600, 12, 3.5, -0.15,
         true, false},
        {"1000/mm, 2 nm/px, tilted 3 deg, sigma 2 px, curved lens, PNG", 1000, 0, 400, 3, 2, 0.1, false,
         false},
        {"1000/mm, 3 nm/px, tilted 8 deg, sigma 1.5 px, curved lens, JPEG", 1000, 0, 280, 8, 1.5, -0.1, true,
         false},
        {"600/mm at 10 deg, 2.4 px/nm, tilted -5 deg, sigma 1.5 px, JPEG", 600, 10, 4000, -5, 1.5, 0, true,
         true},
        {"1200/mm, 1.6 px/nm, tilted 1.5 deg, sigma 1.1 px, PNG", 1200, 0, 1000, 1.5, 1.1, 0, false, true},
        {"500/mm, 2.5 nm/px, tilted 8 deg, sigma 2.5 px, curved lens, JPEG", 500, 0, 800, 8, 2.5, -0.25, true,
         false},
    };
    return table;
}

LampPhotoRenderer rendererOf(const DispersionScene& scene)
{
    SpectrographSetup optics;
    optics.GrooveDensity = scene.grooves;
    optics.IncidenceDegrees = scene.incidence;
    optics.FocalPixels = scene.focal;
    optics.TiltDegrees = scene.tilt;
    optics.SlitPixels = scene.sigma * kFwhmPerSigma;
    optics.LensDistortion = scene.distortion;
    optics.FirstWavelength = 350;
    optics.LastWavelength = 720;
    return LampPhotoRenderer(optics);
}

// The line a user draws along the band from about 355 to 705 nm, at whole pixels.
fm::TMeasureParams dispersionLine(const LampPhotoRenderer& photo)
{
    double x0, y0, x1, y1;
    photo.PointOf(355, x0, y0);
    photo.PointOf(705, x1, y1);
    fm::TMeasureParams line =
        LineParams(static_cast<float>(std::round(x0)), static_cast<float>(std::round(y0)),
                   static_cast<float>(std::round(x1)), static_cast<float>(std::round(y1)), 31);
    line.LS = static_cast<float>(photo.WavelengthAt(line.XS, line.YS));
    line.LE = static_cast<float>(photo.WavelengthAt(line.XE, line.YE));
    return line;
}

struct DispersionErrors {
    double rms = 0, worst = 0, beyond = 0; // nm
};

// The scale against the truth at the band's centre line: every 2 nm from the lowest to the highest
// wavelength fitted on, and the worse of the two places kBeyond outside them.
DispersionErrors errorsOf(const LampPhotoRenderer& photo, const fm::Calibration& calibration)
{
    double low = 1e9, high = 0;
    for (const fm::CalibrationPoint& point : calibration.Points) {
        low = std::min(low, point.Wavelength);
        high = std::max(high, point.Wavelength);
    }
    const auto miss = [&](double wavelength) {
        double x, y;
        photo.PointOf(wavelength, x, y);
        return fm::CalibratedWavelength(calibration, x, y) - wavelength;
    };
    DispersionErrors errors;
    double squares = 0;
    int count = 0;
    for (double wavelength = low; wavelength <= high; wavelength += 2, ++count) {
        const double error = miss(wavelength);
        squares += error * error;
        errors.worst = std::max(errors.worst, std::fabs(error));
    }
    errors.rms = std::sqrt(squares / count);
    errors.beyond = std::max(std::fabs(miss(low - kBeyond)), std::fabs(miss(high + kBeyond)));
    return errors;
}

std::string row(const char* what, const DispersionErrors& old, const DispersionErrors& now)
{
    char text[200];
    std::snprintf(text, sizeof text, "  %-26s polynomial %.3f / %.3f / %.3f   physical %.3f / %.3f / %.3f\n",
                  what, old.rms, old.worst, old.beyond, now.rms, now.worst, now.beyond);
    return text;
}

void expectGoals(const DispersionErrors& errors, const char* what)
{
    EXPECT_LE(errors.rms, 0.10) << what;
    EXPECT_LE(errors.worst, 0.30) << what;
    EXPECT_LE(errors.beyond, 0.30) << what;
}

class DispersionAccuracy : public testing::TestWithParam<size_t> {};

TEST_P(DispersionAccuracy, MeetsTheGoalsWhereThePolynomialMissesBeyondItsLines)
{
    const DispersionScene& scene = dispersionScenes()[GetParam()];
    const LampPhotoRenderer photo = rendererOf(scene);
    const fm::TMeasureParams line = dispersionLine(photo);

    // Four points where the lines truly are.
    std::vector<fm::CalibrationPoint> hand;
    for (double wavelength : {404.656, 435.833, 546.074, 611.6}) {
        double x, y;
        photo.PointOf(wavelength, x, y);
        hand.push_back({x, y, wavelength});
    }
    const DispersionErrors handOld = errorsOf(photo, fm::FitCalibration(hand, line));
    const DispersionErrors handNew =
        errorsOf(photo, fm::FitCalibration(hand, line, fm::ModelChoice{fm::CalibrationModel::Physical}));

    // Automatic, from end fields off by 10 nm.
    CameraSetup camera;
    camera.Jpeg = scene.jpeg;
    camera.Seed = 20 + GetParam();
    const fm::MeasureResult profile = fm::ComputeProfile(photo.Render(FluorescentLamp(), camera), line);
    std::vector<double> curve;
    for (const fm::SeriesPoint& point : profile.curves.All.Points())
        curve.push_back(point.y);
    fm::TMeasureParams guessed = line;
    guessed.LS += 10;
    guessed.LE -= 10;
    fm::AutoCalibrationOptions options;
    options.EncodedFullScale = 255;
    const fm::LineList& cfl = *fm::FindLineList("cfl");
    std::printf("%s (%.2f nm/px)\n%s", scene.name, 1 / photo.Dispersion(550),
                row("four hand points", handOld, handNew).c_str());
    expectGoals(handNew, "four hand points");
    try {
        options.Model = fm::kStoredPolynomial;
        const DispersionErrors autoOld = errorsOf(photo, fm::AutoCalibrate(curve, guessed, cfl, options).Fit);
        options.Model = fm::ModelChoice{};
        const fm::AutoCalibrationResult result = fm::AutoCalibrate(curve, guessed, cfl, options);
        const DispersionErrors autoNew = errorsOf(photo, result.Fit);
        std::string lines;
        for (const fm::CalibrationPoint& point : result.Fit.Points)
            lines += ' ' + fm::GermanNumber(point.Wavelength, 1);
        std::printf("%s    automatic lines%s, %s\n", row("automatic, cfl", autoOld, autoNew).c_str(),
                    lines.c_str(),
                    result.Fit.Model == fm::CalibrationModel::Physical ? "physical" : "polynomial");
        if (scene.resolved)
            expectGoals(autoNew, "automatic");
    } catch (const fm::UserError& error) {
        std::printf("  automatic, cfl: refused%s\n", scene.resolved ? "" : " (lines merged)");
        EXPECT_FALSE(scene.resolved) << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, DispersionAccuracy, testing::Range<size_t>(0, 11));

} // namespace
