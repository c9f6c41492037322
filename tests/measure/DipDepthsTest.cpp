#include "measure/calibration/DipDepths.h"

#include "measure/raster/Srgb.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ChannelLight, SumsTheChannelsInLinearLight)
{
    const std::array<std::vector<double>, 3> channels = {
        std::vector<double>{255, 0, 128}, std::vector<double>{0, 0, 128}, std::vector<double>{0, 255, 128}};
    const std::vector<double> light = fm::ChannelLight(channels, 3);
    ASSERT_EQ(light.size(), 3u);
    EXPECT_DOUBLE_EQ(light[0], 1);
    EXPECT_DOUBLE_EQ(light[1], 1);
    EXPECT_NEAR(light[2], 3 * fm::SrgbDecode(128.0 / 255), 1e-12);
    // A channel missing or of another length leaves the weighted curve to seek dips in.
    EXPECT_TRUE(fm::ChannelLight(channels, 4).empty());
    EXPECT_TRUE(fm::ChannelLight({}, 3).empty());
}

struct DepthCase {
    const char* name;
    double continuum, bottom; // linear light at the dip; the curve's brightest is 1
    double encodedFullScale;  // 0: the curve is linear light
    double depth;             // expected weight
};

class DipDepths : public testing::TestWithParam<DepthCase> {};

// A dip counts by the share of the continuum it takes, on a dim flank as on the bright middle, less only
// where the continuum falls below 0.4 of the brightest (by the square root of its share, as shot noise).
TEST_P(DipDepths, RankADipByTheShareOfTheContinuumItTakes)
{
    const DepthCase& c = GetParam();
    const auto given = [&](double linear) {
        return c.encodedFullScale > 0 ? c.encodedFullScale * fm::SrgbEncode(linear) : linear;
    };
    const std::vector<double> curve = {given(1.0), given(c.continuum), given(c.bottom), given(c.continuum)};
    fm::Peak dip;
    dip.Sample = 2;
    dip.Step = 2;
    dip.Height = given(c.bottom);
    dip.Prominence = given(c.continuum) - given(c.bottom);
    const std::vector<double> depths = fm::DipDepths(curve, {dip}, c.encodedFullScale);
    ASSERT_EQ(depths.size(), 1u);
    EXPECT_NEAR(depths[0], c.depth, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Dips, DipDepths,
                         testing::Values(DepthCase{"bright", 0.8, 0.72, 0, 0.1},
                                         DepthCase{"bright_encoded", 0.8, 0.72, 255, 0.1},
                                         DepthCase{"at_the_threshold", 0.4, 0.3, 0, 0.25},
                                         DepthCase{"dim", 0.1, 0.09, 0, 0.1 * 0.5},
                                         DepthCase{"dark", 0, 0, 0, 0}),
                         [](const testing::TestParamInfo<DepthCase>& info) { return info.param.name; });

} // namespace
