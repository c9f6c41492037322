// The sRGB transfer pair against the curve's published figures.
#include "measure/raster/Srgb.h"

#include <gtest/gtest.h>

namespace {

TEST(Srgb, DecodesAndEncodesThePublishedPoints)
{
    const struct {
        double code, light;
    } cases[] = {
        {0, 0},
        {0.04045, 0.0031308}, // where the straight part meets the power curve, from either side
        {10 / 255.0, 0.0030353},
        {0.5, 0.2140411},
        {128 / 255.0, 0.2158605},
        {1, 1},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(fm::SrgbDecode(c.code), c.light, 5e-8) << c.code;
        EXPECT_NEAR(fm::SrgbEncode(c.light), c.code, 5e-7) << c.light;
    }
}

TEST(Srgb, EncodingUndoesDecodingAndGoesOnBeyondFullScale)
{
    for (int i = 0; i <= 300; ++i) {
        const double code = i / 255.0;
        EXPECT_NEAR(fm::SrgbEncode(fm::SrgbDecode(code)), code, 1e-12) << i;
    }
    // Beyond full scale the power law carries on, rising steadily.
    EXPECT_GT(fm::SrgbDecode(1.2), 1.2);
    EXPECT_GT(fm::SrgbEncode(1.5), 1);
}

} // namespace
