// The calibration's linear algebra against problems whose answers are known exactly.
#include "measure/calibration/LeastSquares.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

double polynomialAt(const std::vector<double>& c, double t)
{
    double value = 0;
    for (size_t k = c.size(); k-- > 0;)
        value = value * t + c[k];
    return value;
}

// Samples of a known polynomial, some of them weighted down, give it back whatever the weights; a polynomial
// of lower degree than the columns leaves the higher coefficients at 0.
TEST(LeastSquares, FitPolynomialRecoversTheSampledPolynomial)
{
    const struct {
        const char* name;
        std::vector<double> truth;
        std::vector<long double> t;
        std::vector<long double> weights;
        size_t columns;
    } cases[] = {
        {"line through two points", {500, 120}, {-1, 1}, {1, 1}, 2},
        {"cubic through four", {546.1, 150.2, -3.5, 0.8}, {-1, -0.3, 0.4, 1}, {1, 1, 1, 1}, 4},
        {"cubic, weighted",
         {546.1, 150.2, -3.5, 0.8},
         {-1, -0.6, -0.1, 0.2, 0.7, 1},
         {1, 0.1, 1, 0.5, 0.1, 1},
         4},
        {"parabola fitted as a cubic", {404.7, 200, 12}, {-1, -0.5, 0, 0.5, 1}, {1, 1, 1, 1, 1}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> values;
        for (long double t : c.t)
            values.push_back(polynomialAt(c.truth, static_cast<double>(t)));
        const std::vector<double> fitted = fm::FitPolynomial(c.t, values, c.weights, c.columns);
        ASSERT_EQ(fitted.size(), c.columns);
        for (size_t k = 0; k < c.columns; ++k)
            EXPECT_NEAR(fitted[k], k < c.truth.size() ? c.truth[k] : 0, 1e-9) << k;
    }
}

// More points than columns: the fit minimises the weighted squares, which for a constant is the weighted
// mean; points all at one place leave the slope at 0 instead of dividing by zero.
TEST(LeastSquares, OverdeterminedAndDegenerateFits)
{
    const std::vector<double> mean = fm::FitPolynomial({-1, 0, 1}, {1, 2, 6}, {1, 2, 1}, 1);
    ASSERT_EQ(mean.size(), 1u);
    EXPECT_NEAR(mean[0], (1 + 2 * 2 + 6) / 4.0, 1e-15);

    const std::vector<double> onePlace = fm::FitPolynomial({0, 0, 0}, {1, 2, 3}, {1, 1, 1}, 2);
    ASSERT_EQ(onePlace.size(), 2u);
    EXPECT_NEAR(onePlace[0], 2, 1e-15);
    EXPECT_EQ(onePlace[1], 0);
}

TEST(LeastSquares, SquareSystemsSolveOrReportSingular)
{
    const struct {
        const char* name;
        std::vector<std::vector<double>> a;
        std::vector<double> x; // empty: singular
    } cases[] = {
        {"needs a pivot", {{0, 2, 1}, {1, 1, 0}, {3, 0, 1}}, {1, -2, 4}},
        {"diagonal", {{4, 0}, {0, 0.5}}, {0.25, 8}},
        {"singular", {{1, 2}, {2, 4}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<double>> a = c.a;
        std::vector<double> b(c.a.size(), 0);
        for (size_t r = 0; r < c.a.size(); ++r)
            for (size_t k = 0; k < c.x.size(); ++k)
                b[r] += c.a[r][k] * c.x[k];
        if (c.x.empty()) {
            b.assign(c.a.size(), 1);
            EXPECT_FALSE(fm::SolveLinearSystem(a, b));
            continue;
        }
        ASSERT_TRUE(fm::SolveLinearSystem(a, b));
        for (size_t k = 0; k < c.x.size(); ++k)
            EXPECT_NEAR(b[k], c.x[k], 1e-12) << k;
    }
}

// The sums of a weighted parabola fit give the parabola back; sums of a single point leave it open.
TEST(LeastSquares, ParabolaFromItsNormalEquations)
{
    const double c0 = 2.5, c1 = -0.75, c2 = -1.25;
    double moments[5] = {}, right[3] = {};
    for (const auto& [t, w] : {std::pair{-2.0, 1.0}, {-1.0, 4.0}, {0.0, 9.0}, {1.0, 4.0}, {3.0, 0.5}}) {
        const double y = c0 + c1 * t + c2 * t * t;
        for (int k = 0; k < 5; ++k)
            moments[k] += w * std::pow(t, k);
        for (int k = 0; k < 3; ++k)
            right[k] += w * std::pow(t, k) * y;
    }
    const auto c = fm::SolveParabolaNormalEquations(moments, right);
    ASSERT_TRUE(c);
    EXPECT_NEAR((*c)[0], c0, 1e-12);
    EXPECT_NEAR((*c)[1], c1, 1e-12);
    EXPECT_NEAR((*c)[2], c2, 1e-12);

    const double one[5] = {1, 0, 0, 0, 0}, value[3] = {3, 0, 0};
    EXPECT_FALSE(fm::SolveParabolaNormalEquations(one, value));
}

} // namespace
