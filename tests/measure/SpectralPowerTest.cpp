#include "measure/photometry/SpectralPower.h"
#include "common/MeasureFixtures.h"
#include "measure/photometry/LinearFloor.h"
#include "measure/profile/ReferenceCapture.h"
#include "measure/session/MeasureSession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using fmtest::FilledBitmap;

namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// The sRGB curve as IEC 61966-2-1 writes it, on 0..1.
double linearOf(double code)
{
    return code <= 0.04045 ? code / 12.92 : std::pow((code + 0.055) / 1.055, 2.4);
}

fm::ReferenceSpectrum ramp(double fromNm, double toNm)
{
    // Power rising by 1 per nm from 0 at 400 nm.
    return {"ramp", [](double nm) { return nm - 400; }, fromNm, toNm};
}

} // namespace

// The limit is a share of the peak's camera code: 10 % of full-scale code 255 is code 25.5, whose light is
// about 1 % of full scale, not 10 %.
TEST(LinearReferenceFloorTest, IsTheLimitsShareOfThePeaksCode)
{
    struct Case {
        const char* name;
        double peak;
        float limit;
        double fullScale;
        double expected;
    };
    const Case cases[] = {
        {"full-scale peak, 10 %", 255, 0.1f, 255, 255 * linearOf(static_cast<double>(0.1f))},
        {"full-scale peak, 50 %", 255, 0.5f, 255, 255 * linearOf(0.5)},
        {"peak at code 128 of 255", 255 * linearOf(128.0 / 255), 0.5f, 255, 255 * linearOf(64.0 / 255)},
        {"two weights, scale 510", 510, 0.5f, 510, 510 * linearOf(0.5)},
        {"no scale: the peak is full scale", 40, 0.5f, 0, 40 * linearOf(0.5)},
        {"limit 0", 100, 0.0f, 255, 0},
        {"peak without light", -3, 0.5f, 255, -1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(fm::LinearReferenceFloor(c.peak, c.limit, c.fullScale), c.expected,
                    1e-12 * std::max(1.0, std::abs(c.expected)));
    }
    // Far below the plain floor of peak x limit.
    EXPECT_LT(fm::LinearReferenceFloor(255, 0.1f, 255), 0.11 * 25.5);
}

TEST(SpectralPowerTest, IsRelativeTimesTheLampScaledToOne)
{
    struct Case {
        const char* name;
        std::vector<fm::SeriesPoint> relative;
        fm::ReferenceSpectrum lamp;
        std::vector<double> expected; // NaN: no value
    };
    const Case cases[] = {
        {"flat transmission gives the lamp",
         {{410, 50}, {420, 50}, {440, 50}},
         ramp(0, 1000),
         {0.25, 0.5, 1}},
        {"no relative value stays none",
         {{410, 100}, {420, kNone}, {430, 50}},
         ramp(0, 1000),
         {2.0 / 3, kNone, 1}},
        {"outside the lamp's range none",
         {{405, 100}, {420, 100}, {440, 100}},
         ramp(410, 430),
         {kNone, 1, kNone}},
        {"nothing above 0: none anywhere", {{410, 0}, {420, -5}}, ramp(0, 1000), {kNone, kNone}},
        {"negative values kept, scaled", {{410, -10}, {420, 100}}, ramp(0, 1000), {-0.05, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fm::Series relative;
        for (const fm::SeriesPoint& point : c.relative)
            relative.AddXY(point.x, point.y);
        const fm::Series power = fm::SpectralPower(relative, c.lamp);
        ASSERT_EQ(power.Count(), relative.Count());
        for (int i = 0; i < power.Count(); ++i) {
            EXPECT_EQ(power.XValue(i), relative.XValue(i));
            if (std::isnan(c.expected[i]))
                EXPECT_TRUE(std::isnan(power.YValue(i))) << i << ": " << power.YValue(i);
            else
                EXPECT_NEAR(power.YValue(i), c.expected[i], 1e-12) << i;
        }
    }
}

namespace {

// Grey codes rising by one per pixel from 0, across 256 pixels; only the red channel weighted. The line from
// x 0 to 254 has a position on every pixel (codes 0 to 254), 1 nm apart from 400 nm.
fm::Bitmap32 grayRamp()
{
    fm::Bitmap32 picture = FilledBitmap(256, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 256; ++x) {
            const uint32_t c = static_cast<uint32_t>(x);
            picture.SetPixel(x, y, 0xFF000000u | c << 16 | c << 8 | c);
        }
    return picture;
}

const fm::MeasureFieldTexts kRampTexts{.XS = "0",
                                       .YS = "2",
                                       .XE = "254",
                                       .YE = "2",
                                       .LS = "400",
                                       .LE = "654",
                                       .Width = "1",
                                       .R = "1",
                                       .G = "0",
                                       .B = "0"};

} // namespace

// In linear light the limit cuts where the camera code falls below its share of the peak's code; below it the
// reference and the relative curve have no value. The plain profile keeps its raised floor.
TEST(MeasureSessionLightTest, LinearLimitCutsAtItsShareOfTheCode)
{
    struct Case {
        const char* name;
        bool linear;
        float limit;
        int firstWithValue; // the first code with a reference of its own (plain: above the floor)
    };
    const Case cases[] = {
        {"linear 10 %", true, 0.1f, 26},  // code 25.4
        {"linear 40 %", true, 0.4f, 102}, // code 101.6
        {"linear 0 %", true, 0.0f, 0},    // any light at all: the first position catches a little of code 1
        {"plain 10 %", false, 0.1f, 26},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fm::MeasureSession session;
        session.SetSource(grayRamp());
        session.SetLinearLight(c.linear);
        session.Update({kRampTexts}).ThrowIfFailed();
        const fm::Series all = session.Result().curves.All;
        session.CaptureReference(c.limit);
        const fm::Series& reference = session.Reference();
        ASSERT_EQ(reference.Count(), 255);
        const double plainFloor = fm::ReferenceFloor(fm::ReferencePeak(all), c.limit);
        for (int i = 0; i < 255; ++i) {
            SCOPED_TRACE(i);
            if (!c.linear)
                EXPECT_EQ(reference.YValue(i), std::max(all.YValue(i), plainFloor));
            else if (i < c.firstWithValue)
                EXPECT_TRUE(std::isnan(reference.YValue(i))) << reference.YValue(i);
            else
                EXPECT_EQ(reference.YValue(i), all.YValue(i));
        }
        const fm::SessionUpdate update =
            session.Update({kRampTexts, fm::UpdateScope::Profile, fm::ValueMode::Relative});
        update.ThrowIfFailed();
        const fm::Series& relative = session.Result().curves.All;
        if (c.linear && c.firstWithValue > 0)
            EXPECT_EQ(update.notice, "Referenz unter dem Limit an " + std::to_string(c.firstWithValue) +
                                         " von 255 Stellen: dort kein Wert");
        else
            EXPECT_EQ(update.notice, "");
        for (int i = 0; i < 255; ++i) {
            if (c.linear && i < c.firstWithValue) {
                EXPECT_TRUE(std::isnan(relative.YValue(i))) << i;
            } else if (i >= c.firstWithValue) {
                EXPECT_EQ(relative.YValue(i), 100) << i;
            }
        }
        if (c.linear) {
            EXPECT_EQ(session.Result().positionsWithoutReference, c.firstWithValue);
        }
        EXPECT_EQ(session.Result().spectrum.Count(), 0);
    }
}

// The spectrum needs linear light, a reference, relative values and the lamp; then the photo against itself
// gives the lamp's spectrum, scaled to 1, where the reference has a value.
TEST(MeasureSessionLightTest, SpectrumOnlyWithEverythingItNeeds)
{
    struct Case {
        const char* name;
        bool linear;
        bool lamp;
        bool reference;
        bool relative;
        bool expected;
    };
    const Case cases[] = {
        {"all", true, true, true, true, true},        {"codes", false, true, true, true, false},
        {"no lamp", true, false, true, true, false},  {"no reference", true, true, false, true, false},
        {"absolute", true, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fm::MeasureSession session;
        session.SetSource(grayRamp());
        session.SetLinearLight(c.linear);
        if (c.lamp)
            session.SetReferenceSpectrum(ramp(0, 1000));
        session.Update({kRampTexts}).ThrowIfFailed();
        if (c.reference)
            session.CaptureReference(0.1f);
        session
            .Update({kRampTexts, fm::UpdateScope::Profile,
                     c.relative ? fm::ValueMode::Relative : fm::ValueMode::Absolute})
            .ThrowIfFailed();
        const fm::Series& spectrum = session.Result().spectrum;
        if (!c.expected) {
            EXPECT_EQ(spectrum.Count(), 0);
            continue;
        }
        ASSERT_EQ(spectrum.Count(), 255);
        for (int i = 0; i < 255; ++i) {
            if (i < 26) {
                EXPECT_TRUE(std::isnan(spectrum.YValue(i))) << i;
            } else {
                EXPECT_NEAR(spectrum.YValue(i), i / 254.0, 1e-12) << i; // (400 + i) - 400 over 254
            }
        }
    }
}
