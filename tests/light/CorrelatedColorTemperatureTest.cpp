#include "light/CorrelatedColorTemperature.h"
#include "light/Colorimetry.h"
#include "light/LightMetrics.h"
#include "support/CieFluorescent.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The Planckian locus in the CIE 1960 UCS from Planck's law itself, summed here at 1 nm with the observer.
fm::Ucs Locus(double kelvin)
{
    fm::Xyz sum;
    for (int nm = 360; nm <= 830; ++nm) {
        const double lambda = nm * 1e-9;
        const double power = std::pow(lambda, -5) / std::expm1(1.4388e-2 / (lambda * kelvin));
        const fm::Xyz cmf = fm::Cmf1931(nm);
        sum.X += power * cmf.X;
        sum.Y += power * cmf.Y;
        sum.Z += power * cmf.Z;
    }
    const double d = sum.X + 15 * sum.Y + 3 * sum.Z;
    return {4 * sum.X / d, 6 * sum.Y / d};
}

// A point `duv` off the locus at `kelvin`, along its normal (positive towards larger v).
fm::Ucs OffLocus(double kelvin, double duv)
{
    const fm::Ucs a = Locus(kelvin * 0.9999);
    const fm::Ucs b = Locus(kelvin * 1.0001);
    const double du = b.u - a.u;
    const double dv = b.v - a.v;
    const double length = std::hypot(du, dv);
    fm::Ucs normal{-dv / length, du / length};
    if (normal.v < 0)
        normal = {-normal.u, -normal.v};
    const fm::Ucs on = Locus(kelvin);
    return {on.u + duv * normal.u, on.v + duv * normal.v};
}

struct OffCase {
    double kelvin;
    double duv;
};

class PointNearTheLocus : public testing::TestWithParam<OffCase> {};

TEST_P(PointNearTheLocus, GivesItsTemperatureAndDistance)
{
    const OffCase c = GetParam();
    const fm::ColorTemperature t = fm::CorrelatedColorTemperature(OffLocus(c.kelvin, c.duv));
    ASSERT_TRUE(t.kelvin.has_value()) << t.reason;
    // Far below 1 K; the normal drawn here over ±0.01 % of the temperature bends a little with the locus.
    EXPECT_NEAR(*t.kelvin, c.kelvin, 0.02 + 2e-6 * c.kelvin) << c.kelvin << " K, Duv " << c.duv;
    EXPECT_NEAR(t.duv, c.duv, 1e-7);
    EXPECT_TRUE(t.reason.empty());
}

INSTANTIATE_TEST_SUITE_P(OnAndBeside, PointNearTheLocus,
                         testing::Values(OffCase{1000, 0}, OffCase{1000.5, 0.01}, OffCase{1500, -0.02},
                                         OffCase{2700, 0}, OffCase{2856, 0.003}, OffCase{4000, -0.049},
                                         OffCase{5000, 0.049}, OffCase{6504, 0.0032}, OffCase{9300, -0.01},
                                         OffCase{15000, 0.02}, OffCase{24999, 0}, OffCase{25000, -0.005}));

struct NoneCase {
    double kelvin;
    double duv;
    const char* reasonPart;
};

class PointWithoutTemperature : public testing::TestWithParam<NoneCase> {};

TEST_P(PointWithoutTemperature, SaysWhy)
{
    const NoneCase c = GetParam();
    const fm::ColorTemperature t = fm::CorrelatedColorTemperature(OffLocus(c.kelvin, c.duv));
    EXPECT_FALSE(t.kelvin.has_value()) << c.kelvin;
    EXPECT_NE(t.reason.find(c.reasonPart), std::string::npos) << t.reason;
}

INSTANTIATE_TEST_SUITE_P(
    TooFar, PointWithoutTemperature,
    testing::Values(NoneCase{3000, 0.0502, "0,0502 von der Planck-Kurve entfernt (mehr als 0,05)"},
                    NoneCase{6500, -0.08, "0,08 von der Planck-Kurve"},
                    NoneCase{800, 0, "unterhalb von 1000 K"}, NoneCase{40000, 0, "oberhalb von 25000 K"}));

// Correlated colour temperatures the CIE publishes for its fluorescent lamps (CIE 15:2004): rounded to 10 K,
// and the nominal figure for F7 to F12.
struct PublishedCct {
    int fluorescent;
    double kelvin;
};

class PublishedTemperature : public testing::TestWithParam<PublishedCct> {};

TEST_P(PublishedTemperature, IsMet)
{
    const PublishedCct c = GetParam();
    const fm::LightMetrics m = fm::MeasureLight(fmtest::FluorescentSpectrum(c.fluorescent));
    ASSERT_TRUE(m.temperature.kelvin.has_value());
    EXPECT_NEAR(*m.temperature.kelvin, c.kelvin, 15) << "F" << c.fluorescent;
}

INSTANTIATE_TEST_SUITE_P(Cie, PublishedTemperature,
                         testing::Values(PublishedCct{1, 6430}, PublishedCct{2, 4230}, PublishedCct{3, 3450},
                                         PublishedCct{4, 2940}, PublishedCct{5, 6350}, PublishedCct{6, 4150},
                                         PublishedCct{7, 6500}, PublishedCct{8, 5000}, PublishedCct{9, 4150},
                                         PublishedCct{10, 5000}, PublishedCct{11, 4000},
                                         PublishedCct{12, 3000}));

} // namespace
