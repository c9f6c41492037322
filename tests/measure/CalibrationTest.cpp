#include "measure/calibration/Calibration.h"
#include "common/MeasureFixtures.h"
#include "measure/params/GermanNumber.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace fmtest;

namespace {

using fm::CalibrationPoint;

// A line tilted by 20° starting at (1000, 2000), far from the origin so that a poorly conditioned fit would
// show, and a wavelength scale along it: a cubic in the distance u from the start.
const fm::TMeasureParams kLine =
    LineParams(1000, 2000, 1000 + 600 * std::cos(0.349066f), 2000 + 600 * std::sin(0.349066f), 21, 380, 720);

double truthAt(double u)
{
    return 380 + 0.52 * u + 1.1e-4 * u * u - 6e-8 * u * u * u;
}

// The picture point at distance u along the line, `across` pixels beside it.
CalibrationPoint pointAt(double u, double across = 0)
{
    const double length = std::hypot(double(kLine.XE) - kLine.XS, double(kLine.YE) - kLine.YS);
    const double dx = (kLine.XE - kLine.XS) / length, dy = (kLine.YE - kLine.YS) / length;
    return {kLine.XS + u * dx - across * dy, kLine.YS + u * dy + across * dx, truthAt(u)};
}

struct FitCase {
    std::vector<double> positions;
    int degree;
    double tolerance; // nm, against the cubic between the points
};

class FitDegree : public testing::TestWithParam<FitCase> {};

TEST_P(FitDegree, FollowsTheScaleBetweenItsPoints)
{
    const FitCase& c = GetParam();
    std::vector<CalibrationPoint> points;
    for (double u : c.positions)
        points.push_back(pointAt(u, u == c.positions[1] ? 8 : 0)); // one point beside the line
    const fm::Calibration fit = fm::FitCalibration(points, kLine);
    EXPECT_EQ(fit.Degree(), c.degree);
    ASSERT_EQ(fit.Residuals.size(), points.size());
    for (double residual : fit.Residuals)
        EXPECT_NEAR(residual, 0, 1e-9);
    EXPECT_NEAR(fit.Rms, 0, 1e-9);
    for (double u = c.positions.front(); u <= c.positions.back(); u += 7) {
        const CalibrationPoint p = pointAt(u, -5);
        EXPECT_NEAR(fm::CalibratedWavelength(fit, p.X, p.Y), truthAt(u), c.tolerance) << u;
    }
}

INSTANTIATE_TEST_SUITE_P(Points, FitDegree,
                         testing::Values(FitCase{{50, 550}, 1, 5.0}, FitCase{{50, 300, 550}, 2, 0.5},
                                         FitCase{{50, 200, 400, 550}, 3, 1e-6},
                                         FitCase{{20, 100, 180, 260, 340, 420, 500, 580}, 3, 1e-6}));

// Two points 12 px apart at the end of a 500 px span, each found 0.25 nm off the other way (as a close pair
// of lines is): they pin one place, and the quadratic through three places follows the scale; a cubic forced
// through all four would swing by nanometres between them.
TEST(FitCalibration, PointsCloseTogetherPinOnePlace)
{
    std::vector<CalibrationPoint> points = {pointAt(50), pointAt(300), pointAt(540), pointAt(552)};
    points[2].Wavelength += 0.25;
    points[3].Wavelength -= 0.25;
    const fm::Calibration fit = fm::FitCalibration(points, kLine);
    EXPECT_EQ(fit.Degree(), 2);
    for (double u = 50; u <= 552; u += 7) {
        const CalibrationPoint p = pointAt(u);
        EXPECT_NEAR(fm::CalibratedWavelength(fit, p.X, p.Y), truthAt(u), 1.0) << u;
    }
}

TEST(FitCalibration, LeastSquaresResidualsAndRms)
{
    // Five points of a straight scale, one given 0.5 nm too long: a cubic cannot follow all five.
    std::vector<CalibrationPoint> points;
    for (double u : {0.0, 150.0, 300.0, 450.0, 600.0})
        points.push_back(
            {kLine.XS + u * std::cos(0.349066), kLine.YS + u * std::sin(0.349066), 400 + 0.5 * u});
    points[2].Wavelength += 0.5;
    const fm::Calibration fit = fm::FitCalibration(points, kLine);
    ASSERT_EQ(fit.Degree(), 3);
    // Least squares leaves a residual pattern proportional to the one free combination of five points:
    // (1, -4, 6, -4, 1) / sqrt(70), times the error's share 6 / sqrt(70).
    const double pattern[] = {1, -4, 6, -4, 1};
    double squares = 0;
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(fit.Residuals[i], -0.5 * 6 * pattern[i] / 70, 1e-9) << i;
        squares += fit.Residuals[i] * fit.Residuals[i];
    }
    EXPECT_NEAR(fit.Rms, std::sqrt(squares / 5), 1e-12);
}

TEST(FitCalibration, StaysRightForAnyLineAlongTheSameBand)
{
    std::vector<CalibrationPoint> points;
    for (double u : {40.0, 200.0, 380.0, 560.0})
        points.push_back(pointAt(u));
    const fm::Calibration fit = fm::FitCalibration(points, kLine);
    const double dx = std::cos(0.349066), dy = std::sin(0.349066);
    // Shortened, moved across the band, drawn the other way: each step's wavelength is the truth at the
    // point its samples show.
    const std::vector<fm::TMeasureParams> lines = {
        LineParams(kLine.XS + 100 * dx, kLine.YS + 100 * dy, kLine.XS + 300 * dx, kLine.YS + 300 * dy, 9),
        LineParams(kLine.XS - 6 * dy, kLine.YS + 6 * dx, kLine.XE - 6 * dy, kLine.YE + 6 * dx, 9),
        LineParams(kLine.XE, kLine.YE, kLine.XS, kLine.YS, 9)};
    for (const fm::TMeasureParams& line : lines) {
        const std::vector<double> wavelengths = fm::CalibratedStepWavelengths(fit, line);
        ASSERT_EQ(wavelengths.size(), static_cast<size_t>(line.StepCount) + 1);
        for (int64_t i = 0; i <= line.StepCount; i += 37) {
            const fm::PicturePoint p = fm::SampledWholeStepPoint(line, i);
            const double u = (p.X - kLine.XS) * dx + (p.Y - kLine.YS) * dy;
            EXPECT_NEAR(wavelengths[static_cast<size_t>(i)], truthAt(u),
                        1e-4); // the test's axis is not the float line's
        }
        const fm::StepWavelength byStep = fm::CalibratedStepWavelength(fit, line);
        EXPECT_NEAR(byStep(line.StepCount / 2), wavelengths[static_cast<size_t>(line.StepCount / 2)], 1e-9);
    }
}

TEST(FitCalibration, LinearStepWavelengthFollowsTheEndFields)
{
    const fm::StepWavelength linear = fm::LinearStepWavelength(kLine);
    EXPECT_DOUBLE_EQ(linear(0), 380);
    EXPECT_NEAR(linear(kLine.StepCount), 720, 1e-4);
    EXPECT_NEAR(linear(kLine.StepCount / 2.0), 550, 1e-4);
}

struct RefusalCase {
    const char* name;
    std::function<std::vector<CalibrationPoint>()> points;
    const char* message; // a part of it
};

class FitRefuses : public testing::TestWithParam<RefusalCase> {};

TEST_P(FitRefuses, WithAGermanMessage)
{
    const RefusalCase& c = GetParam();
    const std::string message = ThrownMessage([&] { fm::FitCalibration(c.points(), kLine); });
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(
    Points, FitRefuses,
    testing::Values(
        RefusalCase{"none", [] { return std::vector<CalibrationPoint>{}; },
                    "Für eine Kalibrierung sind mindestens zwei Punkte nötig."},
        RefusalCase{"one", [] { return std::vector<CalibrationPoint>{pointAt(100)}; },
                    "mindestens zwei Punkte"},
        RefusalCase{
            "samePoint",
            [] {
                return std::vector<CalibrationPoint>{pointAt(100), pointAt(300), pointAt(100)};
            },
            "Punkt 1 (x=1094 y=2034,2 für 433,04 nm) und Punkt 3 (x=1094 y=2034,2 für 433,04 nm) liegen an "
            "derselben Stelle der Messlinie."},
        RefusalCase{"twoWavelengthsAtOnePoint",
                    [] {
                        CalibrationPoint other =
                            pointAt(300.2, 10); // beside the line, at the same place along it
                        other.Wavelength = 600;
                        return std::vector<CalibrationPoint>{pointAt(100), pointAt(300), other};
                    },
                    "zwei verschiedene Wellenlängen an derselben Stelle der Messlinie, Punkt 2"},
        RefusalCase{"oneWavelengthTwice",
                    [] {
                        CalibrationPoint again = pointAt(500);
                        again.Wavelength = truthAt(100);
                        return std::vector<CalibrationPoint>{pointAt(100), pointAt(300), again};
                    },
                    "die Wellenlänge 433,04 nm ist zwei Stellen zugeordnet, Punkt 1"},
        RefusalCase{"notANumber",
                    [] {
                        CalibrationPoint broken = pointAt(300);
                        broken.Wavelength = std::numeric_limits<double>::quiet_NaN();
                        return std::vector<CalibrationPoint>{pointAt(100), broken};
                    },
                    "Punkt 2 (x=1281,9 y=2102,6 für keine Zahl nm) hat keine gültige Wellenlänge."},
        RefusalCase{
            "outOfOrder",
            [] {
                std::vector<CalibrationPoint> points = {pointAt(50), pointAt(200), pointAt(400),
                                                        pointAt(550)};
                std::swap(points[1].Wavelength, points[2].Wavelength);
                return points;
            },
            "Die Kalibrierung steigt oder fällt nicht stetig entlang der Messlinie: sie kehrt bei x="},
        RefusalCase{"turnsBeyondThePoints",
                    [] {
                        // Steady between 100 and 300 px, turning before the line's end at 600 px.
                        return std::vector<CalibrationPoint>{
                            {1094, 2034.2, 400}, {1188, 2068.4, 450}, {1282, 2102.6, 460}};
                    },
                    "steigt oder fällt nicht stetig"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Checks, FitRefuses,
    testing::Values(
        RefusalCase{"farBeyondAnyPicture",
                    [] {
                        return std::vector<CalibrationPoint>{{1e300, 100, 500}, pointAt(100), pointAt(300)};
                    },
                    "nm) liegt nicht im Bild."},
        RefusalCase{"hugeWavelength",
                    [] {
                        CalibrationPoint huge = pointAt(300);
                        huge.Wavelength = 1e308;
                        return std::vector<CalibrationPoint>{pointAt(100), huge};
                    },
                    "Kalibrierung: Punkt 2 (x=1281,9 y=2102,6 für "},
        RefusalCase{"tinyWavelength",
                    [] {
                        CalibrationPoint tiny = pointAt(100);
                        tiny.Wavelength = 5e-324;
                        return std::vector<CalibrationPoint>{tiny, pointAt(300)};
                    },
                    "liegt außerhalb von 200 nm bis 1100 nm"},
        RefusalCase{"justBelowTheRange",
                    [] {
                        CalibrationPoint low = pointAt(100);
                        low.Wavelength = 199.9;
                        return std::vector<CalibrationPoint>{pointAt(300), low};
                    },
                    "Punkt 2 (x=1094 y=2034,2 für 199,9 nm) liegt außerhalb von 200 nm bis 1100 nm"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

TEST(CheckPointsInPicture, NamesThePointOutside)
{
    EXPECT_NO_THROW(fm::CheckPointsInPicture({{0, 0, 400}, {640, 480, 600}}, 640, 480));
    EXPECT_EQ(ThrownMessage([] {
                  fm::CheckPointsInPicture({{10, 10, 400}, {700, 20, 600}}, 640, 480);
              }),
              "Kalibrierung: Punkt 2 (x=700 y=20 für 600 nm) liegt nicht im Bild (640 × 480 Pixel).");
}

// A dense row of points pins many places, not one chain of neighbours: every 8 px along an exact cubic, the
// cubic comes back.
TEST(FitCalibration, ADenseRowOfPointsKeepsItsShape)
{
    std::vector<CalibrationPoint> points;
    for (int i = 0; i < 70; ++i)
        points.push_back(pointAt(10 + 8 * i));
    const fm::Calibration fit = fm::FitCalibration(points, kLine);
    EXPECT_EQ(fit.Degree(), 3);
    EXPECT_LT(fit.Rms, 1e-6);
    EXPECT_LT(fit.LeaveOneOutRms, 1e-6);
}

struct LeaveOneOutCase {
    const char* name;
    std::vector<double> positions;
    int wrong;         // index of a point given a wrong wavelength, -1 for none
    double leastShown; // nm: the leave-one-out RMS reaches this
    double mostShown;  // and stays below this
};

class LeaveOneOut : public testing::TestWithParam<LeaveOneOutCase> {};

// Where the points just suffice the residuals vanish; the leave-one-out figure shows what the points do not
// pin: a wrong point, and how far the scale guesses between points.
TEST_P(LeaveOneOut, ShowsWhatTheResidualsHide)
{
    const LeaveOneOutCase& c = GetParam();
    std::vector<CalibrationPoint> points;
    for (double u : c.positions)
        points.push_back(pointAt(u));
    if (c.wrong >= 0)
        points[static_cast<size_t>(c.wrong)].Wavelength += 8; // a neighbouring list line taken by mistake
    const fm::Calibration fit = fm::FitCalibration(points, kLine);
    ASSERT_EQ(fit.LeaveOneOut.size(), points.size());
    EXPECT_GE(fit.LeaveOneOutRms, c.leastShown);
    EXPECT_LT(fit.LeaveOneOutRms, c.mostShown);
}

INSTANTIATE_TEST_SUITE_P(
    Points, LeaveOneOut,
    testing::Values(LeaveOneOutCase{"fourRight", {50, 200, 400, 550}, -1, 0.0, 3.0},
                    LeaveOneOutCase{"oneOfFourWrong", {50, 200, 400, 550}, 2, 5.0, 1e9},
                    LeaveOneOutCase{"eightRight", {20, 100, 180, 260, 340, 420, 500, 580}, -1, 0.0, 1e-6},
                    LeaveOneOutCase{"oneOfEightWrong", {20, 100, 180, 260, 340, 420, 500, 580}, 3, 4.0, 1e9}),
    [](const testing::TestParamInfo<LeaveOneOutCase>& info) { return info.param.name; });

TEST(FitCalibration, TwoPointsCannotBeForetold)
{
    const fm::Calibration fit = fm::FitCalibration({pointAt(50), pointAt(550)}, kLine);
    ASSERT_EQ(fit.LeaveOneOut.size(), 2u);
    EXPECT_TRUE(std::isnan(fit.LeaveOneOut[0]) && std::isnan(fit.LeaveOneOut[1]));
    EXPECT_TRUE(std::isnan(fit.LeaveOneOutRms));
}

TEST(FitCalibration, RefusesALineWithoutLength)
{
    const fm::TMeasureParams dot = LineParams(50, 50, 50, 50, 5);
    EXPECT_EQ(ThrownMessage([&] {
                  fm::FitCalibration({{10, 10, 400}, {90, 10, 500}}, dot);
              }),
              "Die Messlinie hat keine Länge: eine Kalibrierung braucht ihre Richtung.");
}

TEST(CalibratedStepWavelengths, RefusesLinesAcrossTheAxisAndTurningScales)
{
    // Flattening towards 317 px: steady over the points and their line only.
    std::vector<CalibrationPoint> points = {pointAt(100), pointAt(200), pointAt(300)};
    points[0].Wavelength = 430;
    points[1].Wavelength = 480;
    points[2].Wavelength = 500;
    const fm::Calibration fit = fm::FitCalibration(
        points, LineParams(kLine.XS + 100 * std::cos(0.349066), kLine.YS + 100 * std::sin(0.349066),
                           kLine.XS + 300 * std::cos(0.349066), kLine.YS + 300 * std::sin(0.349066), 5));
    EXPECT_NE(ThrownMessage([&] { fm::CalibratedStepWavelengths(fit, kLine); }).find("nicht stetig"),
              std::string::npos);
    const fm::TMeasureParams across =
        LineParams(1100, 1900, 1100 - 200 * std::sin(0.349066f), 1900 + 200 * std::cos(0.349066f), 5);
    EXPECT_EQ(ThrownMessage([&] { fm::CalibratedStepWavelengths(fit, across); }),
              "Die Messlinie läuft quer zur Richtung der Kalibrierung; die Kalibrierung gilt nur entlang "
              "desselben Spektrums.");
}

// Snapping, on a horizontal line from (100, 50) to (500, 50), one step per pixel, 400 to 800 nm.
class Snapping : public testing::Test {
protected:
    const fm::TMeasureParams line = LineParams(100, 50, 500, 50, 11, 400, 800);
    std::vector<fm::Peak> peaks = {peak(100.4), peak(250.3), peak(254.1)};

    static fm::Peak peak(double step)
    {
        fm::Peak p;
        p.Step = step;
        p.Width = 2;
        return p;
    }
};

TEST_F(Snapping, MovesAPointToTheNearestPeakAlongTheLine)
{
    const CalibrationPoint snapped = fm::SnapPoint(peaks, line, {203, 53, 500}, fm::LineKind::Emission);
    EXPECT_NEAR(snapped.X, fm::SampledStepPoint(line, 100.4).X, 1e-9);
    EXPECT_NEAR(snapped.Y, fm::SampledStepPoint(line, 100.4).Y, 1e-9);
    EXPECT_EQ(snapped.Wavelength, 500);
}

TEST_F(Snapping, TakesThePeakOfTheSameRankAmongListedNeighbours)
{
    fm::LineList pair{"pair", "Paar", fm::LineKind::Emission, {{650.3, "A"}, {654.1, "B"}}};
    // Nearer to 254.1, but the lower of two listed lines is the lower of two peaks.
    const CalibrationPoint snapped =
        fm::SnapPoint(peaks, line, {353.5, 50, 650.3}, fm::LineKind::Emission, 5, &pair);
    EXPECT_NEAR(snapped.X, fm::SampledStepPoint(line, 250.3).X, 1e-9);
    EXPECT_NEAR(fm::SnapPoint(peaks, line, {353.5, 50, 650.3}, fm::LineKind::Emission).X,
                fm::SampledStepPoint(line, 254.1).X, 1e-9);
}

TEST_F(Snapping, RefusesWithAMessageNamingThePoint)
{
    EXPECT_EQ(ThrownMessage([&] {
                  fm::SnapPoint(peaks, line, {280, 50, 579.066}, fm::LineKind::Emission);
              }),
              "Beim Punkt x=280 y=50 für 579,066 nm liegt innerhalb von 5 Pixeln entlang der Messlinie kein "
              "Maximum des Spektrums.");
    EXPECT_NE(ThrownMessage([&] {
                  fm::SnapPoint(peaks, line, {280, 50, 589}, fm::LineKind::Absorption);
              }).find("kein Minimum"),
              std::string::npos);
    EXPECT_EQ(
        ThrownMessage([&] {
            fm::SnapPoint(peaks, line, {90, 50, 400}, fm::LineKind::Emission);
        }),
        "Punkt x=90 y=50 für 400 nm liegt nicht an der Messlinie, sondern vor oder hinter ihren Enden.");
    EXPECT_EQ(
        ThrownMessage([&] {
            fm::SnapPoint(peaks, line, {200.4, 62.5, 500}, fm::LineKind::Emission);
        }),
        "Punkt x=200,4 y=62,5 für 500 nm liegt 12,5 Pixel neben der Messlinie, außerhalb ihres Streifens.");
    // One peak for two listed lines: a blend that belongs to neither.
    fm::LineList pair{"pair", "Paar", fm::LineKind::Emission, {{499.0, "A"}, {500.4, "B"}}};
    EXPECT_EQ(
        ThrownMessage([&] {
            fm::SnapPoint(peaks, line, {200, 50, 500.4}, fm::LineKind::Emission, 5, &pair);
        }),
        "Beim Punkt x=200 y=50 für 500,4 nm sind 500,4 nm und 499 nm zu einem Maximum verschmolzen; bitte "
        "eine einzeln stehende Linie wählen.");
}

TEST(GermanNumber, DecimalCommaAndNoTrailingZeros)
{
    const std::vector<std::pair<double, std::string>> cases = {
        {546.074, "546,074"},
        {312.5, "312,5"},
        {140, "140"},
        {-0.0001, "0"},
        {0.30000001, "0,3"},
        {-12.25, "-12,25"},
        {1e21, "1000000000000000000000"},
        {9e21, "9000000000000000000000"},
        {1e22, "1e22"},
        {-2.5e40, "-2,5e40"},
        {1e300, "1e300"},
        {1.7976931348623157e308, "1,7976931348623157e308"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(fm::GermanNumber(value, 3), text) << value;
    EXPECT_EQ(fm::GermanNumber(std::numeric_limits<double>::infinity(), 3), "unendlich");
}

} // namespace
