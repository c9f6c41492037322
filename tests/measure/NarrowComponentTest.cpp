#include "measure/calibration/NarrowComponent.h"
#include "common/MeasureFixtures.h"
#include "measure/profile/SampledPosition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace fmtest;

namespace {

constexpr size_t kSteps = 60;
constexpr double kFwhmPerSigma = 2.3548200450309493;

// A narrow line's and a broad band's light in one channel, linear, 1 = full scale.
struct Light {
    double line, band;
};

struct ComponentCase {
    const char* name;
    Light red, green, blue;
    double lineAt, bandAt;       // steps
    double lineSigma, bandSigma; // steps
    double gain;                 // after the sensor clipped: below 1 the clipped top reads below 255
    double sharpWidth;           // steps: the photo's sharp lines; 0 unknown
    bool found;                  // the line's own place shows
};

double gauss(double x, double centre, double sigma)
{
    const double z = (x - centre) / sigma;
    return std::exp(-0.5 * z * z);
}

double encode(double linear)
{
    return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

// The strip's mean codes of one channel: a dim background, the line and the band, clipped at full scale.
std::vector<double> channel(const ComponentCase& c, const Light& light)
{
    std::vector<double> codes(kSteps);
    for (size_t i = 0; i < kSteps; ++i) {
        const double x = static_cast<double>(i);
        const double linear = 0.004 + light.line * gauss(x, c.lineAt, c.lineSigma) +
                              light.band * gauss(x, c.bandAt, c.bandSigma);
        codes[i] = std::round(255 * encode(std::min(linear, 1.0) * c.gain));
    }
    return codes;
}

// Where the green curve stands above half its highest light: the merged peak's middle and width (FWHM).
void mergedPeak(const std::vector<double>& green, double& step, double& width)
{
    const auto linear = [&](size_t i) {
        const double v = green[i] / 255;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    double top = 0;
    for (size_t i = 0; i < kSteps; ++i)
        top = std::max(top, linear(i));
    size_t first = 0, last = kSteps - 1;
    while (linear(first) < top / 2)
        ++first;
    while (linear(last) < top / 2)
        --last;
    step = 0.5 * static_cast<double>(first + last);
    width = static_cast<double>(last - first + 1);
}

class NarrowComponentCases : public testing::TestWithParam<ComponentCase> {};

TEST_P(NarrowComponentCases, PlacesTheLineOnlyWhereItShowsApart)
{
    const ComponentCase& c = GetParam();
    const std::array<std::vector<double>, 3> channels = {channel(c, c.red), channel(c, c.green),
                                                         channel(c, c.blue)};
    double step = 0, width = 0;
    mergedPeak(channels[1], step, width);
    const int away = c.lineAt > c.bandAt ? 1 : -1;
    const std::optional<fm::NarrowComponent> component =
        fm::FindNarrowComponent(channels, step, width, away, c.sharpWidth);
    ASSERT_EQ(component.has_value(), c.found) << "merged peak at " << step << ", " << width << " wide";
    if (c.found) {
        EXPECT_NEAR(component->Step, c.lineAt, 0.35) << "merged peak at " << step;
        EXPECT_LT(component->Width, width);
    }
}

// Mercury's line (sigma 0.85 steps) 3 steps beside terbium's band (sigma 1.9) of like power, overexposed in
// green; red and blue see green at a quarter and a twentieth.
INSTANTIATE_TEST_SUITE_P(
    Lines, NarrowComponentCases,
    testing::Values(
        ComponentCase{"clipped_green", {0.9, 0.3}, {4, 1.6}, {0.18, 0.06}, 30.3, 27.2, 0.85, 1.9, 1, 2, true},
        ComponentCase{
            "clipped_below_255", {0.9, 0.3}, {4, 1.6}, {0.18, 0.06}, 30.3, 27.2, 0.85, 1.9, 0.96, 2, true},
        ComponentCase{
            "band_at_higher_steps", {0.9, 0.3}, {4, 1.6}, {0.18, 0.06}, 27.6, 30.7, 0.85, 1.9, 1, 2, true},
        ComponentCase{
            "sharp_lines_unknown", {0.9, 0.3}, {4, 1.6}, {0.18, 0.06}, 30.3, 27.2, 0.85, 1.9, 1, 0, true},
        // A band alone, however wide its clipped green top, and a faint line on a bright band: every channel
        // peaks at the band.
        ComponentCase{"band_alone", {0, 1.2}, {0, 6}, {0, 0.3}, 30.3, 27.2, 0.85, 1.9, 1, 2, false},
        ComponentCase{"faint_line", {0.23, 0.8}, {1, 4}, {0.05, 0.2}, 30.3, 27.2, 0.85, 1.9, 1, 2, false},
        // Red and blue dark but for a code or two of compression.
        ComponentCase{
            "dark_channels", {0.0004, 0}, {4, 1.6}, {0.0004, 0}, 30.3, 27.2, 0.85, 1.9, 1, 2, false}),
    [](const testing::TestParamInfo<ComponentCase>& info) { return info.param.name; });

struct PlacedCase {
    const char* name;
    double pointStep;  // where the calibration's point lies along the line
    double wavelength; // of the point
    double expected;   // the peak's step afterwards
};

class PlaceLinesBesideBands : public testing::TestWithParam<PlacedCase> {};

// The merged peak at step 28.5, 6 nm wide at 1 nm per step, moves to the calibration's point of mercury's
// 546 nm line within half its width; a point of another line, or one farther off, leaves it.
TEST_P(PlaceLinesBesideBands, MovesTheMergedPeakToTheCalibrationsPoint)
{
    const PlacedCase& c = GetParam();
    const fm::TMeasureParams line = LineParams(100, 50, 160, 50, 10);
    const fm::StepWavelength wavelength = [](double step) { return 516 + step; };
    fm::Peak merged;
    merged.Step = 28.5;
    merged.Wavelength = wavelength(merged.Step);
    merged.Width = 6;
    std::vector<fm::Peak> peaks = {merged};
    const fm::PicturePoint point = fm::SampledStepPoint(line, c.pointStep);
    fm::PlaceLinesBesideBands(peaks, *fm::FindLineList("cfl"), {{point.X, point.Y, c.wavelength}}, line,
                              wavelength);
    EXPECT_NEAR(peaks[0].Step, c.expected, 0.01);
    EXPECT_NEAR(peaks[0].Wavelength, wavelength(peaks[0].Step), 1e-9);
    EXPECT_EQ(peaks[0].Width, 6);
}

INSTANTIATE_TEST_SUITE_P(Points, PlaceLinesBesideBands,
                         testing::Values(PlacedCase{"mercury_546", 30.1, 546.074, 30.1},
                                         PlacedCase{"line_without_band", 30.1, 435.833, 28.5},
                                         PlacedCase{"beyond_half_width", 32.0, 546.074, 28.5}),
                         [](const testing::TestParamInfo<PlacedCase>& info) { return info.param.name; });

} // namespace
