// The calibration made by hand: which known line a found peak is offered, the wavelength a user types, and
// the points and fit as they are taken and removed.
#include "measure/calibration/CalibrationPicking.h"
#include "common/MeasureFixtures.h"
#include "measure/calibration/PredictedLines.h"
#include "measure/profile/SampledPosition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

using namespace fmtest;

namespace {

// Grey Gaussian lines (sigma 1.5 px) across a band 20 px high, each at the column where the end fields'
// scale (400 nm at x = 0, 800 nm at the last column) puts `wavelengths` plus `scaleError`: a rough scale.
struct DrawnLine {
    double nm;
    double height = 1; // linear light, 1 = full scale
};

fm::Bitmap32 LinesPicture(const std::vector<DrawnLine>& lines, double scaleError, int width = 400)
{
    fm::Bitmap32 picture = FilledBitmap(width, 20, 0xFF000000u);
    for (int x = 0; x < width; ++x) {
        double light = 0;
        for (const DrawnLine& drawn : lines) {
            const double centre = (drawn.nm + scaleError - 400) / 400 * (width - 1);
            light += drawn.height * std::exp(-0.5 * (x - centre) * (x - centre) / (1.5 * 1.5));
        }
        // sRGB-encoded, as a camera writes it.
        const double v = std::min(light, 1.0);
        const double encoded = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
        const auto code = static_cast<uint32_t>(std::lround(encoded * 255));
        for (int y = 0; y < 20; ++y)
            picture.SetPixel(x, y, 0xFF000000u | code << 16 | code << 8 | code);
    }
    return picture;
}

const fm::LineList& Mercury()
{
    return *fm::FindLineList("hg");
}

std::optional<double> OfferedNm(const fm::CalibrationPicking& picking, size_t peak,
                                const fm::TMeasureParams& line)
{
    const std::optional<size_t> offered = picking.OfferedLine(peak, line, Mercury());
    return offered ? std::optional<double>(Mercury().Lines[*offered].Wavelength) : std::nullopt;
}

TEST(TypedWavelength, ReadsWhatAUserTypes)
{
    const std::vector<std::pair<const char*, std::optional<double>>> cases = {
        {"546,074", 546.074},   {"546.074", 546.074},   {" 435.833 nm", 435.833},
        {"435,8nm Hg", 435.8},  {"+577", 577},          {"1e3", 1000},
        {"", std::nullopt},     {"nm", std::nullopt},   {"Hg 546", std::nullopt},
        {"0", std::nullopt},    {"-546", std::nullopt}, {"1e400", std::nullopt},
        {"inf", std::nullopt},  {"nan", std::nullopt},  {"546,0,7", std::nullopt},
        {"5 46", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(fm::TypedWavelength(text), expected) << '"' << text << '"';
}

// A line is offered only when the peak lies within 3 nm of it: on the end fields' scale without points, on
// the fit's once two points are taken.
TEST(CalibrationPicking, OffersTheNearLineOnTheScaleOrTheFit)
{
    const std::vector<DrawnLine> lines = {{404.656}, {435.833}, {546.074}};
    const fm::TMeasureParams line = LineParams(0, 10, 399, 10, 5);
    struct Case {
        const char* name;
        double scaleError;
        std::vector<std::optional<double>> offered; // for each peak, before any point is taken
    } cases[] = {
        {"exact scale", 0, {404.656, 435.833, 546.074}},
        {"scale 2 nm off", 2, {404.656, 435.833, 546.074}},
        {"scale 6 nm off", 6, {std::nullopt, std::nullopt, std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fm::CalibrationPicking picking;
        picking.FindPeaks(LinesPicture(lines, c.scaleError), line, std::nullopt, Mercury());
        ASSERT_EQ(picking.Peaks().size(), 3u);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(OfferedNm(picking, i, line), c.offered[i]) << i;
        // Two points with their true wavelengths: the fit puts the third peak on its line, however rough
        // the scale.
        picking.Take(0, 404.656, line);
        picking.Take(1, 435.833, line);
        ASSERT_TRUE(picking.Fit());
        EXPECT_EQ(OfferedNm(picking, 2, line), 546.074);
        EXPECT_EQ(picking.PeakNear(547 + c.scaleError), 2u);
    }
}

TEST(CalibrationPicking, PointsAndFitFollowTakingAndRemoving)
{
    const fm::TMeasureParams line = LineParams(0, 10, 399, 10, 5);
    fm::CalibrationPicking picking;
    EXPECT_EQ(picking.PeakNear(500), std::nullopt);
    EXPECT_EQ(ThrownMessage([&] { picking.Take(0, 546, line); }),
              "Bitte zuerst eine gefundene Spitze wählen (in der Liste oder per Klick ins Diagramm).");
    picking.FindPeaks(LinesPicture({{435.833}, {546.074}, {576.96}}, 0), line, std::nullopt, Mercury());
    picking.Take(1, 546.074, line);
    EXPECT_FALSE(picking.Fit());
    EXPECT_EQ(picking.FitError(), "");
    // The same peak twice with two wavelengths: no fit, and a reason.
    picking.Take(1, 435.833, line);
    EXPECT_FALSE(picking.Fit());
    EXPECT_NE(picking.FitError(), "");
    picking.Remove(1, line);
    picking.Take(0, 435.833, line);
    ASSERT_TRUE(picking.Fit());
    EXPECT_EQ(picking.Points().size(), 2u);
    EXPECT_EQ(picking.Fit()->Points.size(), 2u);
    picking.Remove(7, line); // no such point: nothing changes
    EXPECT_EQ(picking.Points().size(), 2u);
    picking.RemoveAll();
    EXPECT_TRUE(picking.Points().empty());
    EXPECT_FALSE(picking.Fit());
    picking.SetPoints({{10, 10, 420}, {300, 10, 700}}, line);
    ASSERT_TRUE(picking.Fit());
    EXPECT_NEAR(fm::CalibratedWavelength(*picking.Fit(), 155, 10), 560, 1e-9);
}

// Recognised automatically, the lamp's lines become the points, also when the end fields are far off.
TEST(CalibrationPicking, AutomaticCalibrationTakesTheLampsLines)
{
    const fm::TMeasureParams line = LineParams(0, 10, 799, 10, 5);
    const std::vector<DrawnLine> mercury = {
        {404.656, 0.3}, {435.833, 0.8}, {546.074, 1.0}, {576.96, 0.25}, {579.066, 0.25}};
    for (const double scaleError : {0.0, 25.0}) {
        SCOPED_TRACE(scaleError);
        fm::CalibrationPicking picking;
        picking.FindPeaks(LinesPicture(mercury, scaleError, 800), line, std::nullopt, Mercury());
        picking.AutoCalibrate(line, Mercury(), std::nullopt);
        ASSERT_TRUE(picking.Fit()) << picking.FitError();
        EXPECT_GE(picking.Points().size(), 3u);
        for (const fm::CalibrationPoint& point : picking.Points()) {
            // The truth: where the picture's line was drawn for the point's wavelength.
            const double x = (point.Wavelength + scaleError - 400) / 400 * 799;
            EXPECT_NEAR(point.X, x, 0.3) << point.Wavelength;
        }
    }
}

// Where two points' fit puts the lamp's other lines: on the columns the picture drew them at, shown on the
// chart's rough scale, found where a peak sits there; lines the picture lacks are marked as not found.
TEST(PredictedLines, FollowTheFitAndTellWhichSitOnAPeak)
{
    const fm::TMeasureParams line = LineParams(0, 10, 399, 10, 5);
    for (const double scaleError : {0.0, 7.0}) {
        SCOPED_TRACE(scaleError);
        fm::CalibrationPicking picking;
        picking.FindPeaks(LinesPicture({{404.656}, {435.833}, {546.074}}, scaleError), line, std::nullopt,
                          Mercury());
        ASSERT_EQ(picking.Peaks().size(), 3u);
        picking.Take(0, 404.656, line);
        picking.Take(2, 546.074, line);
        ASSERT_TRUE(picking.Fit());
        const std::vector<fm::PredictedLine> predicted = fm::PredictLines(
            *picking.Fit(), line, fm::LinearStepWavelength(line), picking.Peaks(), Mercury());
        ASSERT_EQ(predicted.size(), 5u);
        for (const fm::PredictedLine& p : predicted) {
            const double drawnAt = (p.Line.Wavelength + scaleError - 400) / 400 * 399;
            EXPECT_NEAR(fm::SampledStepPoint(line, p.Step).X, drawnAt, 0.3) << p.Line.Wavelength;
            EXPECT_NEAR(p.ShownWavelength, p.Line.Wavelength + scaleError, 0.3) << p.Line.Wavelength;
            EXPECT_EQ(p.Found, p.Line.Wavelength < 550) << p.Line.Wavelength;
        }
    }
    // A line shorter than the lamp's range: only the lines on it.
    fm::CalibrationPicking picking;
    picking.SetPoints({{0, 10, 400}, {399, 10, 500}}, line);
    ASSERT_TRUE(picking.Fit());
    const std::vector<fm::PredictedLine> predicted =
        fm::PredictLines(*picking.Fit(), line, fm::LinearStepWavelength(line), {}, Mercury());
    ASSERT_EQ(predicted.size(), 2u);
    EXPECT_EQ(predicted[1].Line.Wavelength, 435.833);
    EXPECT_FALSE(predicted[1].Found);
}

// A warning where the line reaches beyond the points by more than half their span.
TEST(PredictedLines, WarnWhereTheScaleIsExtrapolatedFar)
{
    const fm::TMeasureParams line = LineParams(0, 10, 399, 10, 5);
    struct Case {
        const char* name;
        std::vector<fm::CalibrationPoint> points;
        bool warned;
    } cases[] = {
        {"points near both ends", {{20, 10, 420}, {380, 10, 780}}, false},
        {"points over the middle half", {{100, 10, 500}, {200, 10, 600}, {300, 10, 700}}, false},
        {"points in the left 40 %", {{20, 10, 420}, {90, 10, 490}, {160, 10, 560}}, true},
        {"points in the right quarter", {{300, 10, 700}, {399, 10, 799}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fm::CalibrationPicking picking;
        picking.SetPoints(c.points, line);
        ASSERT_TRUE(picking.Fit()) << picking.FitError();
        const std::string warning = fm::ExtrapolationWarning(*picking.Fit(), line);
        EXPECT_EQ(!warning.empty(), c.warned) << warning;
        if (c.warned) {
            EXPECT_NE(warning.find("reicht weit über die Punkte hinaus"), std::string::npos) << warning;
        }
    }
}

} // namespace
