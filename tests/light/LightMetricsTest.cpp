#include "light/LightMetrics.h"
#include "common/UserError.h"
#include "light/Colorimetry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

double bell(double nm, double centre, double sigma)
{
    return std::exp(-0.5 * std::pow((nm - centre) / sigma, 2));
}

// A camera's curve: `count` points evenly from `from` to `to`.
fm::Spectrum Camera(double from, double to, int count, const std::function<double(double)>& power)
{
    std::vector<double> nm;
    std::vector<double> values;
    for (int i = 0; i < count; ++i) {
        nm.push_back(from + (to - from) * i / (count - 1));
        values.push_back(power(nm.back()));
    }
    return fm::Spectrum(nm, values);
}

struct Line {
    double centre;
    double sigma;
};

class SingleLine : public testing::TestWithParam<Line> {};

TEST_P(SingleLine, HasItsPeakWidthAndDominantWavelength)
{
    const Line c = GetParam();
    const fm::LightMetrics m =
        fm::MeasureLight(Camera(380, 760, 1000, [&](double nm) { return 3 * bell(nm, c.centre, c.sigma); }));
    EXPECT_NEAR(m.shape.peakNm, c.centre, 0.2);
    // The parabola through the top three samples; a line only a few samples wide comes out a little low and
    // wide.
    EXPECT_NEAR(m.shape.peakPower, 3, 0.006);
    ASSERT_TRUE(m.shape.fwhmNm.has_value());
    const double width = 2 * std::sqrt(2 * std::log(2.0)) * c.sigma;
    EXPECT_NEAR(*m.shape.fwhmNm, width, 0.01 * width);
    // A narrow line sits on the spectrum locus near its centre: nearly pure, at nearly its own wavelength.
    ASSERT_TRUE(m.dominant.has_value());
    EXPECT_NEAR(m.dominant->nm, c.centre, c.sigma);
    EXPECT_GT(m.dominant->purity, 0.9);
    EXPECT_LE(m.dominant->purity, 1.0 + 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Lines, SingleLine,
                         testing::Values(Line{450, 2}, Line{470, 10}, Line{520, 1.5}, Line{589, 3},
                                         Line{632.8, 1}));

TEST(DominantWavelength, OfAMixWithWhiteKeepsTheWavelengthAndLosesPurity)
{
    // Half the power in a 580 nm line, the rest equal energy: the colour lies on the line from the
    // white to the locus at 580 nm, at the fraction that the line's share of x + y + z gives.
    const fm::Xyz line = fm::Cmf1931(580);
    const double lineSum = line.X + line.Y + line.Z;
    fm::Xyz white;
    for (int nm = 360; nm <= 830; ++nm) {
        white.X += fm::Cmf1931(nm).X / 400;
        white.Y += fm::Cmf1931(nm).Y / 400;
        white.Z += fm::Cmf1931(nm).Z / 400;
    }
    const double whiteSum = white.X + white.Y + white.Z;
    const fm::Chromaticity xy{(line.X + white.X) / (lineSum + whiteSum),
                              (line.Y + white.Y) / (lineSum + whiteSum)};
    const auto d = fm::ComputeDominantWavelength(xy);
    ASSERT_TRUE(d.has_value());
    // The white of equal energy sums to a hair off 1/3, 1/3; measured from exactly there.
    EXPECT_NEAR(d->nm, 580, 0.05);
    const fm::Chromaticity locus = fm::ToChromaticity(line);
    const double expected =
        std::hypot(xy.x - 1.0 / 3, xy.y - 1.0 / 3) / std::hypot(locus.x - 1.0 / 3, locus.y - 1.0 / 3);
    EXPECT_NEAR(d->purity, expected, 1e-3);
}

TEST(DominantWavelength, OfAPurpleIsTheNegativeComplementary)
{
    // Violet and deep red: the line from the white through it meets the line of purples; behind the white it
    // meets the locus in the green, and there the complementary wavelength lies on that same line.
    const fm::Xyz a = fm::Cmf1931(420);
    const fm::Xyz b = fm::Cmf1931(680);
    const fm::Xyz mix{a.X + 40 * b.X, a.Y + 40 * b.Y, a.Z + 40 * b.Z};
    const fm::Chromaticity xy = fm::ToChromaticity(mix);
    const auto d = fm::ComputeDominantWavelength(xy);
    ASSERT_TRUE(d.has_value());
    EXPECT_LT(d->nm, -490);
    EXPECT_GT(d->nm, -570);
    const double nm = -d->nm;
    const auto at = [](double wavelength) {
        const int low = static_cast<int>(std::floor(wavelength));
        const fm::Chromaticity p = fm::ToChromaticity(fm::Cmf1931(low));
        const fm::Chromaticity q = fm::ToChromaticity(fm::Cmf1931(low + 1));
        const double t = wavelength - low;
        return fm::Chromaticity{p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)};
    };
    const fm::Chromaticity c = at(nm);
    // White, colour and the complementary point are in one line, the white between them.
    const double cross = (xy.x - 1.0 / 3) * (c.y - 1.0 / 3) - (xy.y - 1.0 / 3) * (c.x - 1.0 / 3);
    EXPECT_NEAR(cross, 0, 1e-9);
    EXPECT_LT((xy.x - 1.0 / 3) * (c.x - 1.0 / 3), 0);
    EXPECT_GT(d->purity, 0);
    EXPECT_LT(d->purity, 1);
    EXPECT_FALSE(fm::ComputeDominantWavelength({1.0 / 3, 1.0 / 3}).has_value());
}

struct Range {
    double from;
    double to;
    bool coversVisible;
};

class SpectrumRange : public testing::TestWithParam<Range> {};

TEST_P(SpectrumRange, IsReportedWithTheFigures)
{
    const Range c = GetParam();
    const fm::LightMetrics m =
        fm::MeasureLight(fm::Spectrum::Sampled(c.from, c.to, 0.5, [](double) { return 1.0; }));
    EXPECT_DOUBLE_EQ(m.fromNm, std::max(360.0, c.from));
    EXPECT_DOUBLE_EQ(m.toNm, std::min(830.0, c.to));
    EXPECT_EQ(m.coversVisible, c.coversVisible);
    // The figures are those of the part shown: the sum of the observer over exactly that range.
    const fm::Xyz part = fm::SpectrumXyz([](double) { return 1.0; }, c.from, c.to);
    EXPECT_NEAR(m.xy.x, fm::ToChromaticity(part).x, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Ranges, SpectrumRange,
                         testing::Values(Range{380, 780, true}, Range{300, 1100, true},
                                         Range{380, 760, false}, Range{400, 700, false},
                                         Range{500, 900, false}));

TEST(LightMetrics, RefusesASpectrumWithoutVisibleLight)
{
    EXPECT_THROW(fm::MeasureLight(fm::Spectrum()), fm::UserError);
    EXPECT_THROW(fm::MeasureLight(fm::Spectrum({900, 1000}, {1, 1})), fm::UserError);
    EXPECT_THROW(fm::MeasureLight(fm::Spectrum({400, 700}, {0, 0})), fm::UserError);
    try {
        fm::MeasureLight(fm::Spectrum({500}, {1}));
        FAIL();
    } catch (const fm::UserError& e) {
        EXPECT_STREQ(e.what(), "Das Spektrum zeigt kein Licht zwischen 360 und 830 nm.");
    }
}

TEST(SpectrumShape, HasNoWidthWhereTheSpectrumEndsBeforeHalf)
{
    const fm::SpectrumShape rising = fm::MeasureShape(fm::Spectrum({400, 500, 600}, {1, 2, 3}));
    EXPECT_DOUBLE_EQ(rising.peakNm, 600);
    EXPECT_FALSE(rising.fwhmNm.has_value());
    const fm::SpectrumShape triangle = fm::MeasureShape(fm::Spectrum({400, 500, 600}, {0, 4, 0}));
    EXPECT_DOUBLE_EQ(*triangle.fwhmNm, 100);
}

} // namespace
