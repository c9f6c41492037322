// The calibration's accuracy against the truth of photos rendered from physics (LampPhotoRenderer): a
// fluorescent lamp to calibrate on, and a comb of lines every 5 nm photographed with the same setup to
// read through the calibration. The figures are printed for the README; the goals are asserted, and that
// the default sub-pixel method places lines best.
#include "LampPhotoRenderer.h"
#include "common/MeasureFixtures.h"
#include "measure/calibration/AutoCalibration.h"
#include "measure/calibration/Calibration.h"
#include "measure/calibration/Peaks.h"
#include "measure/profile/Profile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

using namespace fmtest;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kCombSpacing = 5;

struct Scene {
    const char* name;
    SpectrographSetup optics;
    CameraSetup camera;
    double lineTurn;              // degrees the drawn line is turned against the band
    double guessFirst, guessLast; // error of the end fields' wavelengths, nm
    std::vector<double> picked;   // the lines a user points at
};

// At 1.5 px/nm the yellow mercury pair merges and snapping refuses it: that user picks europium's red line.
const std::vector<Scene>& scenes()
{
    static const std::vector<Scene> table = {
        {"1000/mm, 1.9-2.5 px/nm, level, PNG",
         {1000, 1, 0, 1700, 550, 0, 3.0},
         {0.85, 0.004, 0.002, 0.01, false, 90, 11},
         0,
         12,
         -9,
         {404.656, 435.833, 546.074, 579.066}},
        {"1000/mm, 1.5-1.9 px/nm, tilted 3°, JPEG",
         {1000, 1, 0, 1300, 550, 3, 3.0},
         {0.85, 0.004, 0.002, 0.01, true, 90, 12},
         0.6,
         -15,
         15,
         {404.656, 435.833, 546.074, 611.6}},
        {"600/mm at 10°, 2.4-2.5 px/nm, tilted -5°, JPEG",
         {600, 1, 10, 4000, 550, -5, 3.5},
         {0.8, 0.004, 0.003, 0.012, true, 90, 13},
         -0.8,
         15,
         14,
         {404.656, 435.833, 546.074, 579.066}},
        {"1200/mm, 1.4-2.4 px/nm, tilted 1.5°, PNG",
         {1200, 1, 0, 1000, 550, 1.5, 2.5},
         {0.9, 0.004, 0.002, 0.01, false, 90, 14},
         0.3,
         -14,
         -15,
         {404.656, 435.833, 546.074, 579.066}},
    };
    return table;
}

// The measurement line a user draws along the band from about `first` to `last` nm, at whole pixels, with
// the true wavelengths at its ends.
fm::TMeasureParams drawnLine(const LampPhotoRenderer& photo, double first, double last, double turn)
{
    double x0, y0, x1, y1;
    photo.PointOf(first, x0, y0);
    photo.PointOf(last, x1, y1);
    const double mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
    const double c = std::cos(turn * kPi / 180), s = std::sin(turn * kPi / 180);
    const auto turned = [&](double& x, double& y) {
        const double dx = x - mx, dy = y - my;
        x = std::round(mx + dx * c - dy * s);
        y = std::round(my + dx * s + dy * c);
    };
    turned(x0, y0);
    turned(x1, y1);
    fm::TMeasureParams line = LineParams(static_cast<float>(x0), static_cast<float>(y0),
                                         static_cast<float>(x1), static_cast<float>(y1), 31);
    line.LS = static_cast<float>(photo.WavelengthAt(x0, y0));
    line.LE = static_cast<float>(photo.WavelengthAt(x1, y1));
    return line;
}

std::vector<double> weightedCurve(const fm::Bitmap32& photo, const fm::TMeasureParams& line)
{
    const fm::MeasureResult profile = fm::ComputeProfile(photo, line);
    std::vector<double> values;
    for (const fm::SeriesPoint& point : profile.curves.All.Points())
        values.push_back(point.y);
    return values;
}

fm::PeakOptions peakOptions(fm::SubpixelMethod method = fm::SubpixelMethod::LogFit)
{
    fm::PeakOptions options;
    options.Method = method;
    options.EncodedFullScale = 255;
    return options;
}

struct Errors {
    double rms = 0, worst = 0;
    int lines = 0;
    std::string text() const
    {
        std::ostringstream out;
        out << std::fixed << std::setprecision(3) << "RMS " << rms << " nm, worst " << worst << " nm ("
            << lines << " lines)";
        return out.str();
    }
};

// The comb's lines from `low` to `high` nm as found on its photo and read through `wavelength`, against
// their true wavelengths.
Errors combErrors(const std::vector<double>& comb, const fm::StepWavelength& wavelength, double low,
                  double high, fm::SubpixelMethod method)
{
    const std::vector<fm::Peak> peaks = fm::FindPeaks(comb, wavelength, peakOptions(method));
    Errors errors;
    double squares = 0;
    for (double truth = std::ceil(low / kCombSpacing) * kCombSpacing; truth <= high; truth += kCombSpacing) {
        const fm::Peak* nearest = nullptr;
        for (const fm::Peak& peak : peaks)
            if (!nearest || std::fabs(peak.Wavelength - truth) < std::fabs(nearest->Wavelength - truth))
                nearest = &peak;
        if (!nearest || std::fabs(nearest->Wavelength - truth) > kCombSpacing / 3)
            continue;
        const double error = nearest->Wavelength - truth;
        squares += error * error;
        errors.worst = std::max(errors.worst, std::fabs(error));
        ++errors.lines;
    }
    errors.rms = errors.lines ? std::sqrt(squares / errors.lines) : 0;
    return errors;
}

// Wavelength over step exactly through (step, wavelength) pairs at the profile's nominal positions, as
// camera spectrometer tools fit their scale (Newton's divided differences).
fm::StepWavelength nominalFit(const std::vector<double>& steps, const std::vector<double>& wavelengths)
{
    std::vector<double> c = wavelengths;
    for (size_t j = 1; j < c.size(); ++j)
        for (size_t i = c.size() - 1; i >= j; --i)
            c[i] = (c[i] - c[i - 1]) / (steps[i] - steps[i - j]);
    return [steps, c](double step) {
        double value = c.back();
        for (size_t i = c.size() - 1; i-- > 0;)
            value = value * (step - steps[i]) + c[i];
        return value;
    };
}

struct Photos {
    explicit Photos(const Scene& scene)
        : renderer(scene.optics), line(drawnLine(renderer, 390, 715, scene.lineTurn)),
          lamp(weightedCurve(renderer.Render(FluorescentLamp(), scene.camera), line))
    {
        CameraSetup combCamera = scene.camera;
        combCamera.Seed += 100;
        comb = weightedCurve(renderer.Render(LineComb(400, 700, kCombSpacing), combCamera), line);
    }
    LampPhotoRenderer renderer;
    fm::TMeasureParams line;
    std::vector<double> lamp, comb;
};

// Each scene's photos, rendered once.
const Photos& photosOf(size_t scene)
{
    static std::map<size_t, Photos> rendered;
    if (const auto found = rendered.find(scene); found != rendered.end())
        return found->second;
    return rendered.emplace(scene, Photos(scenes()[scene])).first->second;
}

class CalibrationAccuracy : public testing::TestWithParam<size_t> {};

TEST_P(CalibrationAccuracy, FourPointsAndAutomaticCalibrationMeetTheirGoals)
{
    const Scene& scene = scenes()[GetParam()];
    const Photos& photos = photosOf(GetParam());
    const fm::TMeasureParams& line = photos.line;
    const fm::LineList& cfl = *fm::FindLineList("cfl");

    // Four points, each off its line by up to 3 pixels along and across the band, snapped and fitted.
    Random random(scene.camera.Seed);
    const std::vector<fm::Peak> peaks =
        fm::FindPeaks(photos.lamp, fm::LinearStepWavelength(line), peakOptions());
    const double tilt = scene.optics.TiltDegrees * kPi / 180;
    std::vector<fm::CalibrationPoint> points;
    for (double wavelength : scene.picked) {
        double x, y;
        photos.renderer.PointOf(wavelength, x, y, random.Between(-3, 4));
        const double along = random.Between(-3, 4);
        points.push_back(fm::SnapPoint(peaks, line,
                                       {x + along * std::cos(tilt), y + along * std::sin(tilt), wavelength},
                                       fm::LineKind::Emission, 5, &cfl));
    }
    const fm::Calibration user = fm::FitCalibration(points, line);
    const double low = scene.picked.front(), high = scene.picked.back();
    const Errors userErrors = combErrors(photos.comb, fm::CalibratedStepWavelength(user, line), low, high,
                                         fm::SubpixelMethod::LogFit);

    // The same lines located to the whole sample, as peers do: the outer two linearly, all four by a cubic.
    const std::vector<fm::Peak> whole = fm::FindPeaks(photos.lamp, fm::LinearStepWavelength(line),
                                                      peakOptions(fm::SubpixelMethod::WholeSample));
    std::vector<double> wholeSteps;
    for (double wavelength : scene.picked) {
        const fm::Peak* peak = fm::NearestPeak(whole, photos.renderer.StepOf(line, wavelength), 3);
        ASSERT_NE(peak, nullptr) << wavelength;
        wholeSteps.push_back(static_cast<double>(peak->Sample));
    }
    const Errors linearErrors =
        combErrors(photos.comb, nominalFit({wholeSteps.front(), wholeSteps.back()}, {low, high}), low, high,
                   fm::SubpixelMethod::WholeSample);
    const Errors cubicErrors = combErrors(photos.comb, nominalFit(wholeSteps, scene.picked), low, high,
                                          fm::SubpixelMethod::WholeSample);

    // Automatic, from end fields off by up to 15 nm; read across the lines it fitted on.
    fm::TMeasureParams guessed = line;
    guessed.LS = static_cast<float>(line.LS + scene.guessFirst);
    guessed.LE = static_cast<float>(line.LE + scene.guessLast);
    fm::AutoCalibrationOptions options;
    options.EncodedFullScale = 255;
    const fm::AutoCalibrationResult automatic = fm::AutoCalibrate(photos.lamp, guessed, cfl, options);
    double autoLow = 1e9, autoHigh = 0;
    std::ostringstream found;
    for (const fm::IdentifiedLine& identified : automatic.Lines) {
        if (identified.Used) {
            autoLow = std::min(autoLow, identified.Line.Wavelength);
            autoHigh = std::max(autoHigh, identified.Line.Wavelength);
        }
        found << " " << identified.Line.Wavelength << (identified.Used ? "*" : "");
    }
    const Errors autoErrors = combErrors(photos.comb, fm::CalibratedStepWavelength(automatic.Fit, line),
                                         autoLow, autoHigh, fm::SubpixelMethod::LogFit);

    std::cout << scene.name << "\n"
              << "  four points, sub-pixel + cubic:    " << userErrors.text() << "\n"
              << "  automatic (cfl), ends off " << std::defaultfloat << scene.guessFirst << "/"
              << scene.guessLast << " nm: " << autoErrors.text() << ", lines" << found.str()
              << " (* fitted)\n"
              << "  two points, whole pixels, linear: " << linearErrors.text() << "\n"
              << "  four points, whole pixels, cubic: " << cubicErrors.text() << "\n";
    RecordProperty("four_points_rms_nm", std::to_string(userErrors.rms));
    RecordProperty("four_points_worst_nm", std::to_string(userErrors.worst));
    RecordProperty("automatic_rms_nm", std::to_string(autoErrors.rms));
    RecordProperty("two_point_linear_rms_nm", std::to_string(linearErrors.rms));
    RecordProperty("whole_pixel_cubic_rms_nm", std::to_string(cubicErrors.rms));

    EXPECT_GE(userErrors.lines, 30);
    EXPECT_LE(userErrors.rms, 0.10);
    EXPECT_LE(userErrors.worst, 0.30);
    EXPECT_GE(autoErrors.lines, 38);
    EXPECT_LE(autoErrors.rms, 0.15);
}

INSTANTIATE_TEST_SUITE_P(Scenes, CalibrationAccuracy, testing::Range<size_t>(0, 4));

// The comb of a scene photographed with the band level and measured along a horizontal line through it whose
// length is an even number of pixels: it has one step per pixel, every sample falls on a pixel centre, and
// the truth of a step is the renderer's wavelength at that pixel.
struct LevelComb {
    explicit LevelComb(const Scene& scene) : renderer(levelOptics(scene)), line(levelLine(renderer))
    {
        CameraSetup camera = scene.camera;
        camera.Seed += 100;
        comb = weightedCurve(renderer.Render(LineComb(400, 700, kCombSpacing), camera), line);
    }
    static SpectrographSetup levelOptics(const Scene& scene)
    {
        SpectrographSetup optics = scene.optics;
        optics.TiltDegrees = 0;
        return optics;
    }
    static fm::TMeasureParams levelLine(const LampPhotoRenderer& renderer)
    {
        double x0, y0, x1, y1;
        renderer.PointOf(390, x0, y0);
        renderer.PointOf(715, x1, y1);
        const double xs = std::round(x0), y = std::round(y0);
        const double length = 2 * std::round((x1 - xs) / 2);
        return LineParams(static_cast<float>(xs), static_cast<float>(y), static_cast<float>(xs + length),
                          static_cast<float>(y), 31);
    }
    LampPhotoRenderer renderer;
    fm::TMeasureParams line;
    std::vector<double> comb;
};

// How well each sub-pixel method places the comb's lines, in pixels against the step where the renderer puts
// each line: the figures behind the choice of the default, which has to place them best.
TEST(CalibrationAccuracy, SubpixelMethodsCompared)
{
    std::vector<LevelComb> combs;
    for (const Scene& scene : scenes())
        combs.emplace_back(scene);
    for (const LevelComb& level : combs)
        ASSERT_EQ(level.line.StepCount, level.line.XE - level.line.XS); // a step per pixel
    const std::pair<fm::SubpixelMethod, const char*> methods[] = {
        {fm::SubpixelMethod::WholeSample, "whole sample"},
        {fm::SubpixelMethod::Parabola, "parabola, 3 samples"},
        {fm::SubpixelMethod::Gaussian, "Gaussian, 3 samples"},
        {fm::SubpixelMethod::Centroid, "centroid above half"},
        {fm::SubpixelMethod::LogFit, "log fit, top half"}};
    const fm::SubpixelMethod chosen = fm::PeakOptions{}.Method;
    std::cout << "sub-pixel position error over all scenes, pixels (RMS / worst):\n";
    std::map<fm::SubpixelMethod, double> rms;
    for (const auto& [method, name] : methods) {
        double squares = 0, worst = 0;
        int count = 0;
        for (const LevelComb& level : combs) {
            const std::vector<fm::Peak> peaks =
                fm::FindPeaks(level.comb, fm::LinearStepWavelength(level.line), peakOptions(method));
            for (double wavelength = 400; wavelength <= 700; wavelength += kCombSpacing) {
                const double truth = level.renderer.StepOf(level.line, wavelength);
                const fm::Peak* found = std::isnan(truth) ? nullptr : fm::NearestPeak(peaks, truth, 2);
                if (!found)
                    continue;
                const double error = found->Step - truth;
                squares += error * error;
                worst = std::max(worst, std::fabs(error));
                ++count;
            }
        }
        ASSERT_GT(count, 200) << name;
        rms[method] = std::sqrt(squares / count);
        std::cout << "  " << std::setw(28) << std::left
                  << (std::string(name) + (method == chosen ? " (default)" : "")) << std::fixed
                  << std::setprecision(3) << rms[method] << " / " << worst << " (" << count << " lines)\n";
    }
    for (const auto& [method, name] : methods) {
        if (method != chosen) {
            EXPECT_LT(rms[chosen], rms[method]) << name;
        }
    }
}

} // namespace
