// The physical dispersion model on scales written here from the grating equation and a pinhole lens:
// λ(u) = d (sin(θa + atan((u − U0) / F)) + sin θi), first order, along a level line.
#include "measure/calibration/DispersionModel.h"
#include "common/MeasureFixtures.h"
#include "measure/calibration/Calibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

using namespace fmtest;

namespace {

struct Grating {
    double grooves = 1000;       // per mm
    double incidence = 0;        // degrees
    double focal = 1700;         // px
    double axisWavelength = 550; // nm on the lens axis
    double axisU = 400;          // px along the line where the lens axis lies

    double spacing() const { return 1e6 / grooves; }
    double wavelengthAt(double u) const
    {
        const double sinIncidence = std::sin(incidence * std::numbers::pi / 180);
        const double axisAngle = std::asin(axisWavelength / spacing() - sinIncidence);
        return spacing() * (std::sin(axisAngle + std::atan((u - axisU) / focal)) + sinIncidence);
    }
};

// A level line of 800 px from (100, 50); the lens axis in its middle unless the grating says otherwise.
const fm::TMeasureParams kModelLine = LineParams(100, 50, 900, 50, 11, 380, 720);

std::vector<fm::CalibrationPoint> pointsAt(const Grating& grating, const std::vector<double>& positions)
{
    std::vector<fm::CalibrationPoint> points;
    for (double u : positions)
        points.push_back({kModelLine.XS + u, 50, grating.wavelengthAt(u)});
    return points;
}

double worstAlongLine(const fm::Calibration& fit, const Grating& grating)
{
    double worst = 0;
    for (double u = 0; u <= 800; u += 4)
        worst = std::max(
            worst, std::fabs(fm::CalibratedWavelength(fit, kModelLine.XS + u, 50) - grating.wavelengthAt(u)));
    return worst;
}

const fm::ModelChoice kPhysical{fm::CalibrationModel::Physical};

struct PriorCase {
    const char* name;
    Grating grating;
    std::vector<double> positions;
    double tolerance; // nm, over the whole line (up to 100 px beyond the outer points)
};

class PhysicalModel : public testing::TestWithParam<PriorCase> {};

// Light square onto a 1000/mm grating and the camera aimed at the band: the prior's setup, which three lines
// pin whatever the lens; from a different grating or slanted light, more places take over from the prior.
TEST_P(PhysicalModel, FollowsTheGratingAcrossTheWholeLine)
{
    const PriorCase& c = GetParam();
    const fm::Calibration fit = fm::FitCalibration(pointsAt(c.grating, c.positions), kModelLine, kPhysical);
    EXPECT_EQ(fit.Model, fm::CalibrationModel::Physical);
    EXPECT_LE(worstAlongLine(fit, c.grating), c.tolerance);
    EXPECT_LE(fit.Rms, 0.02);
}

INSTANTIATE_TEST_SUITE_P(
    Gratings, PhysicalModel,
    testing::Values(
        PriorCase{"threeLinesLongLens", {1000, 0, 1700}, {120, 300, 640}, 0.005},
        PriorCase{"threeLinesWideLens", {1000, 0, 1100}, {120, 300, 640}, 0.005},
        PriorCase{"threeLinesInTheLeftPart", {1000, 0, 1400}, {30, 150, 320}, 0.01},
        PriorCase{"fivePlacesSlantedLight", {600, 10, 2500, 550, 430}, {60, 210, 380, 520, 700}, 0.3},
        PriorCase{"fivePlaces1200PerMm", {1200, 0, 1000, 550, 300}, {60, 210, 380, 520, 700}, 0.3},
        PriorCase{"fivePlacesGratingOnTheLens", {1000, 33, 1200}, {60, 210, 380, 520, 700}, 0.3}),
    [](const testing::TestParamInfo<PriorCase>& info) { return info.param.name; });

// Three points in the left 40 % of the line: the parabola through them guesses at the far end; the grating
// does not.
TEST(PhysicalModel, ThreePointsNearOneEndKeepTheFarEnd)
{
    const Grating grating{1000, 0, 1400};
    const std::vector<fm::CalibrationPoint> points = pointsAt(grating, {30, 150, 320});
    const fm::Calibration parabola = fm::FitCalibration(points, kModelLine);
    const fm::Calibration physical = fm::FitCalibration(points, kModelLine, kPhysical);
    const double truth = grating.wavelengthAt(800);
    EXPECT_GT(std::fabs(fm::CalibratedWavelength(parabola, kModelLine.XE, 50) - truth), 3);
    EXPECT_LT(std::fabs(fm::CalibratedWavelength(physical, kModelLine.XE, 50) - truth), 0.05);
}

TEST(PhysicalModel, LongLensesBecomeAParabola)
{
    fm::DispersionModel model;
    model.Axis = 0.3;
    model.Base = 550;
    model.Bend = 12;
    model.Rise = 180;
    for (double g : {1e-3, 1e-5, 0.0}) {
        model.G = g;
        for (double t : {-1.0, 0.2, 1.0}) {
            const double x = t - model.Axis;
            EXPECT_NEAR(static_cast<double>(model.Wavelength(t)), 550 - 12 * x * x / 2 + 180 * x, 1e-3) << g;
        }
    }
}

TEST(PhysicalModel, SaysWhereItTurns)
{
    fm::DispersionModel model;
    model.G = 0.5;
    model.Bend = 100;
    model.Rise = 50; // the slope's numerator 50 - 100 t vanishes at t = 0.5
    long double where = 0;
    EXPECT_TRUE(fm::DispersionSteady(model, -1, 0.4, where));
    EXPECT_FALSE(fm::DispersionSteady(model, -1, 1, where));
    EXPECT_NEAR(static_cast<double>(where), 0.5, 1e-12);
}

// No grating turns back: wavelengths out of order, or a scale that flattens beyond its points, are refused
// with the message of any fit that turns; a scale that fits is steady at every pixel of the line.
TEST(PhysicalModel, NeverTurnsBackWithinTheLine)
{
    const Grating grating;
    std::vector<fm::CalibrationPoint> swapped = pointsAt(grating, {50, 200, 400, 600});
    std::swap(swapped[1].Wavelength, swapped[2].Wavelength);
    const std::vector<fm::CalibrationPoint> flattening = {{200, 50, 400}, {300, 50, 450}, {400, 50, 460}};
    for (const std::vector<fm::CalibrationPoint>& points : {swapped, flattening}) {
        const std::string message = ThrownMessage([&] { fm::FitCalibration(points, kModelLine, kPhysical); });
        EXPECT_NE(message.find("steigt oder fällt nicht stetig entlang der Messlinie: sie kehrt bei x="),
                  std::string::npos)
            << message;
    }

    const fm::Calibration fit =
        fm::FitCalibration(pointsAt(Grating{1000, 0, 1100}, {100, 300, 500}), kModelLine, kPhysical);
    double previous = fm::CalibratedWavelength(fit, kModelLine.XS, 50);
    for (double x = kModelLine.XS + 1; x <= kModelLine.XE; x += 1) {
        const double wavelength = fm::CalibratedWavelength(fit, x, 50);
        ASSERT_GT(wavelength, previous) << x;
        previous = wavelength;
    }
    EXPECT_NO_THROW(fm::CalibratedStepWavelengths(fit, kModelLine));
}

struct ModelLeaveOneOutCase {
    const char* name;
    std::vector<double> positions;
    int wrong;         // a point given a neighbouring line's wavelength, -1 for none
    double leastShown; // nm
    double mostShown;
};

class PhysicalLeaveOneOut : public testing::TestWithParam<ModelLeaveOneOutCase> {};

// Where three or four points leave the residuals at zero, each point foretold by the others still shows a
// wrong one.
TEST_P(PhysicalLeaveOneOut, ShowsWhatTheResidualsHide)
{
    const ModelLeaveOneOutCase& c = GetParam();
    std::vector<fm::CalibrationPoint> points = pointsAt(Grating{}, c.positions);
    if (c.wrong >= 0)
        points[static_cast<size_t>(c.wrong)].Wavelength += 8;
    const fm::Calibration fit = fm::FitCalibration(points, kModelLine, kPhysical);
    ASSERT_EQ(fit.LeaveOneOut.size(), points.size());
    EXPECT_LT(fit.Rms, 1.0);
    EXPECT_GE(fit.LeaveOneOutRms, c.leastShown);
    EXPECT_LT(fit.LeaveOneOutRms, c.mostShown);
}

INSTANTIATE_TEST_SUITE_P(
    Points, PhysicalLeaveOneOut,
    testing::Values(ModelLeaveOneOutCase{"threeRight", {100, 400, 700}, -1, 0.0, 0.5},
                    ModelLeaveOneOutCase{"threeOneWrong", {100, 400, 700}, 1, 4.0, 1e9},
                    ModelLeaveOneOutCase{"fourRight", {50, 250, 450, 700}, -1, 0.0, 0.05},
                    ModelLeaveOneOutCase{"fourOneWrong", {50, 250, 450, 700}, 2, 4.0, 1e9}),
    [](const testing::TestParamInfo<ModelLeaveOneOutCase>& info) { return info.param.name; });

struct ChoiceCase {
    const char* name;
    bool grating; // the points on a grating's scale, else on a cubic that no grating gives
    std::vector<double> positions;
    fm::CalibrationModel model;
    int degree; // of the polynomial chosen
};

class AutomaticChoice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(AutomaticChoice, PhysicalUnlessThePolynomialForetellsBetter)
{
    const ChoiceCase& c = GetParam();
    std::vector<fm::CalibrationPoint> points;
    for (double u : c.positions)
        points.push_back(
            {kModelLine.XS + u, 50,
             c.grating ? Grating{}.wavelengthAt(u) : 380 + 0.52 * u + 2e-4 * u * u - 3e-7 * u * u * u});
    const fm::Calibration fit = fm::FitCalibration(points, kModelLine, fm::ModelChoice{});
    EXPECT_EQ(fit.Model, c.model);
    if (c.model == fm::CalibrationModel::Polynomial) {
        EXPECT_EQ(fit.Degree(), c.degree);
    }
    EXPECT_EQ(fit.Chosen, fm::ModelChoice{});
}

INSTANTIATE_TEST_SUITE_P(
    Points, AutomaticChoice,
    testing::Values(
        ChoiceCase{"twoPlaces", true, {100, 700}, fm::CalibrationModel::Polynomial, 1},
        ChoiceCase{"twoPlacesOfThree", true, {100, 110, 700}, fm::CalibrationModel::Polynomial, 1},
        ChoiceCase{"threePlaces", true, {100, 400, 700}, fm::CalibrationModel::Physical, 0},
        ChoiceCase{"fourPlacesOfACubic", false, {50, 250, 450, 700}, fm::CalibrationModel::Physical, 0},
        ChoiceCase{
            "eightPlaces", true, {20, 120, 220, 320, 420, 520, 620, 720}, fm::CalibrationModel::Physical, 0},
        ChoiceCase{"eightPlacesOfACubic",
                   false,
                   {20, 120, 220, 320, 420, 520, 620, 720},
                   fm::CalibrationModel::Polynomial,
                   3}),
    [](const testing::TestParamInfo<ChoiceCase>& info) { return info.param.name; });

TEST(AutomaticChoice, APolynomialChosenKeepsItsDegree)
{
    const std::vector<fm::CalibrationPoint> points = pointsAt(Grating{}, {50, 250, 450, 700});
    for (int degree : {1, 2, 3}) {
        const fm::ModelChoice choice{fm::CalibrationModel::Polynomial, degree};
        const fm::Calibration fit = fm::FitCalibration(points, kModelLine, choice);
        EXPECT_EQ(fit.Model, fm::CalibrationModel::Polynomial);
        EXPECT_EQ(fit.Degree(), degree);
        EXPECT_EQ(fit.Chosen, choice);
    }
}

} // namespace
