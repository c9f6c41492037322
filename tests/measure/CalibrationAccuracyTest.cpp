#include "LampPhotoRenderer.h"
#include "common/MeasureFixtures.h"
#include "measure/AutoCalibration.h"
#include "measure/Calibration.h"
#include "measure/Peaks.h"
#include "measure/Profile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <iostream>
#include <sstream>

using namespace fmtest;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Scene {
    const char* name;
    SpectrographSetup optics;
    CameraSetup camera;
    double lineTurn;              // degrees the drawn line is turned against the band
    double guessFirst, guessLast; // error of the end fields' wavelengths, nm
    std::vector<double> picked;   // the lines a user points at
};

// The measurement line a user draws along the band from about `first` to `last` nm, at whole pixels.
fm::TMeasureParams drawnLine(const LampPhotoRenderer& photo, double first, double last, double turn)
{
    double x0, y0, x1, y1;
    photo.PointOf(first, x0, y0);
    photo.PointOf(last, x1, y1);
    const double mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
    const double c = std::cos(turn * kPi / 180), s = std::sin(turn * kPi / 180);
    const auto turned = [&](double x, double y, double& tx, double& ty) {
        tx = std::round(mx + (x - mx) * c - (y - my) * s);
        ty = std::round(my + (x - mx) * s + (y - my) * c);
    };
    turned(x0, y0, x0, y0);
    turned(x1, y1, x1, y1);
    fm::TMeasureParams line = LineParams(static_cast<float>(x0), static_cast<float>(y0),
                                         static_cast<float>(x1), static_cast<float>(y1), 31);
    // The true wavelengths at the ends, as a user reading them off a linear scale would not know them.
    line.LS = static_cast<float>(photo.WavelengthAt(x0, y0));
    line.LE = static_cast<float>(photo.WavelengthAt(x1, y1));
    return line;
}

std::vector<double> weightedCurve(const fm::Bitmap32& photo, const fm::TMeasureParams& line)
{
    fm::ProfileSeries profile;
    fm::ComputeProfile(photo, line, false, {}, profile);
    std::vector<double> values;
    for (const fm::SeriesPoint& point : profile.All.Points())
        values.push_back(point.y);
    return values;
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
Errors combErrors(const std::vector<double>& combCurve, const fm::StepWavelength& wavelength, double low,
                  double high, double spacing, fm::SubpixelMethod method)
{
    fm::PeakOptions options;
    options.Method = method;
    options.EncodedFullScale = 255;
    const std::vector<fm::Peak> peaks = fm::FindPeaks(combCurve, wavelength, options);
    Errors errors;
    double squares = 0;
    for (double truth = std::ceil(low / spacing) * spacing; truth <= high; truth += spacing) {
        const fm::Peak* nearest = nullptr;
        for (const fm::Peak& peak : peaks)
            if (!nearest || std::fabs(peak.Wavelength - truth) < std::fabs(nearest->Wavelength - truth))
                nearest = &peak;
        if (!nearest || std::fabs(nearest->Wavelength - truth) > spacing / 3)
            continue; // too weak to be found at this end of the camera's range
        const double error = nearest->Wavelength - truth;
        squares += error * error;
        errors.worst = std::max(errors.worst, std::fabs(error));
        ++errors.lines;
    }
    errors.rms = errors.lines ? std::sqrt(squares / errors.lines) : 0;
    return errors;
}

// Wavelength over step through a polynomial fitted to (step, wavelength) pairs at the profile's nominal
// positions, as camera spectrometer tools do.
fm::StepWavelength nominalFit(const std::vector<double>& steps, const std::vector<double>& wavelengths)
{
    const size_t m = steps.size();
    // Newton's divided differences: exact through the points (degree m - 1).
    std::vector<double> c = wavelengths;
    for (size_t j = 1; j < m; ++j)
        for (size_t i = m - 1; i >= j; --i)
            c[i] = (c[i] - c[i - 1]) / (steps[i] - steps[i - j]);
    return [steps, c](double step) {
        double value = c.back();
        for (size_t i = c.size() - 1; i-- > 0;)
            value = value * (step - steps[i]) + c[i];
        return value;
    };
}

const std::vector<Scene>& setups()
{
    static const std::vector<Scene> table = {
        {"1000/mm, 2 px/nm, level, PNG",
         {1000, 1, 0, 1700, 550, 0, 3.0},
         {0.85, 0.004, 0.002, 0.01, false, 90, 11},
         0,
         12,
         -9,
         {404.656, 435.833, 546.074, 579.066}},
        {"1000/mm, 1.6 px/nm, tilted 3°, JPEG",
         {1000, 1, 0, 1300, 550, 3, 3.0},
         {0.85, 0.004, 0.002, 0.01, true, 90, 12},
         0.6,
         -15,
         15,
         {404.656, 435.833, 546.074, 611.6}},
        {"600/mm at 10°, 2.5 px/nm, tilted -5°, JPEG",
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

class CalibrationAccuracy : public testing::TestWithParam<size_t> {};

// Four mercury lines picked by hand within 3 pixels, snapped to their peaks and fitted; a comb of lines
// photographed with the same setup is then read through the calibration.
TEST_P(CalibrationAccuracy, FourUserPointsAndAutomaticCalibrationMeetTheirGoals)
{
    const Scene& setup = setups()[GetParam()];
    const LampPhotoRenderer renderer(setup.optics);
    const fm::Bitmap32 lamp = renderer.Render(FluorescentLamp(), setup.camera);
    CameraSetup combCamera = setup.camera;
    combCamera.Seed += 100;
    const fm::Bitmap32 comb = renderer.Render(LineComb(400, 700, 5), combCamera);
    const fm::TMeasureParams line = drawnLine(renderer, 390, 715, setup.lineTurn);
    const std::vector<double> lampCurve = weightedCurve(lamp, line);
    const std::vector<double> combCurve = weightedCurve(comb, line);
    const fm::LineList& cfl = *fm::FindLineList("cfl");

    // Four points, each off its line by up to 3 pixels along and across the band.
    const std::vector<double>& picked = setup.picked;
    Random random(setup.camera.Seed);
    fm::PeakOptions peakOptions;
    peakOptions.EncodedFullScale = 255;
    const std::vector<fm::Peak> lampPeaks =
        fm::FindPeaks(lampCurve, fm::LinearStepWavelength(line), peakOptions);
    std::vector<fm::CalibrationPoint> points;
    for (double wavelength : picked) {
        double x, y;
        renderer.PointOf(wavelength, x, y, random.Between(-3, 4));
        const double along = random.Between(-3, 4);
        const double angle = setup.optics.TiltDegrees * kPi / 180;
        points.push_back(fm::SnapPoint(lampPeaks, line,
                                       {x + along * std::cos(angle), y + along * std::sin(angle), wavelength},
                                       false, 5, &cfl));
    }
    for (const auto& p : points)
        std::cout << std::setprecision(6) << "   snapped " << p.Wavelength << " truth "
                  << renderer.WavelengthAt(p.X, p.Y) << "\n";
    for (const auto& p : lampPeaks)
        if (p.Prominence > 3) {
            const auto q = fm::SampledStepPoint(line, p.Step);
            std::cout << std::setprecision(6) << "   peak " << renderer.WavelengthAt(q.X, q.Y) << " prom "
                      << p.Prominence << " w " << p.Width << "\n";
        }
    if (getenv("DUMP"))
        for (size_t i = 0; i < lampCurve.size(); ++i) {
            const auto q = fm::SampledStepPoint(line, i);
            const double w = renderer.WavelengthAt(q.X, q.Y);
            if (w > 570 && w < 584)
                std::cout << "    " << w << " " << lampCurve[i] << "\n";
        }
    const fm::Calibration user = fm::FitCalibration(points, line);
    const Errors userErrors = combErrors(combCurve, fm::CalibratedStepWavelength(user, line), picked.front(),
                                         picked.back(), 5, fm::SubpixelMethod::LogFit);

    // The same lines located to the whole sample: through the outer two linearly, through all four by a
    // cubic.
    fm::PeakOptions wholeOptions;
    wholeOptions.Method = fm::SubpixelMethod::WholeSample;
    wholeOptions.EncodedFullScale = 255;
    const std::vector<fm::Peak> wholePeaks =
        fm::FindPeaks(lampCurve, fm::LinearStepWavelength(line), wholeOptions);
    std::vector<double> wholeSteps;
    for (const fm::CalibrationPoint& point : points) {
        const double step =
            ((point.X - line.XS) * (line.XE - line.XS) + (point.Y - line.YS) * (line.YE - line.YS)) /
            (line.LineLength * line.LineLength) * line.StepCount;
        wholeSteps.push_back(static_cast<double>(fm::NearestPeak(wholePeaks, step, 3)->Sample));
    }
    const Errors linearErrors = combErrors(
        combCurve, nominalFit({wholeSteps.front(), wholeSteps.back()}, {picked.front(), picked.back()}),
        picked.front(), picked.back(), 5, fm::SubpixelMethod::WholeSample);
    const Errors cubicErrors = combErrors(combCurve, nominalFit(wholeSteps, picked), picked.front(),
                                          picked.back(), 5, fm::SubpixelMethod::WholeSample);

    // Automatic: from end fields off by up to 15 nm.
    fm::TMeasureParams guessed = line;
    guessed.LS = static_cast<float>(line.LS + setup.guessFirst);
    guessed.LE = static_cast<float>(line.LE + setup.guessLast);
    const fm::AutoCalibrationResult automatic =
        fm::AutoCalibrate(lampCurve, guessed, cfl, {true, 25, 250, 1200, 255});
    double low = 1e9, high = 0;
    std::string used;
    for (const fm::IdentifiedLine& identified : automatic.Lines) {
        if (identified.Used) {
            low = std::min(low, identified.Line.Wavelength);
            high = std::max(high, identified.Line.Wavelength);
        }
        std::ostringstream one;
        one << std::fixed << std::setprecision(2) << identified.Line.Wavelength << "(w"
            << identified.Found.Width << ")" << (identified.Used ? "* " : " ");
        used += one.str();
    }
    const Errors autoErrors = combErrors(combCurve, fm::CalibratedStepWavelength(automatic.Fit, line), low,
                                         high, 5, fm::SubpixelMethod::LogFit);

    std::cout << setup.name << " (" << std::setprecision(3) << renderer.Dispersion(400) << "-"
              << renderer.Dispersion(700) << " px/nm)\n"
              << "  four points, sub-pixel + cubic:  " << userErrors.text() << "\n"
              << "  automatic (cfl), guess off " << setup.guessFirst << "/" << setup.guessLast
              << " nm: " << autoErrors.text() << ", lines " << used << "\n"
              << "  two points, whole pixels, linear: " << linearErrors.text() << "\n"
              << "  four points, whole pixels, cubic: " << cubicErrors.text() << "\n";
    RecordProperty("four_points_rms_nm", std::to_string(userErrors.rms));
    RecordProperty("automatic_rms_nm", std::to_string(autoErrors.rms));
    RecordProperty("two_point_linear_rms_nm", std::to_string(linearErrors.rms));
    RecordProperty("whole_pixel_cubic_rms_nm", std::to_string(cubicErrors.rms));

    EXPECT_GE(userErrors.lines, 20);
    EXPECT_LE(userErrors.rms, 0.10);
    EXPECT_LE(userErrors.worst, 0.30);
    EXPECT_GE(autoErrors.lines, 25);
    EXPECT_LE(autoErrors.rms, 0.15);
}

INSTANTIATE_TEST_SUITE_P(Setups, CalibrationAccuracy, testing::Range<size_t>(0, 4));

} // namespace
