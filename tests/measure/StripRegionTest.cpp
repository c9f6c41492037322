// The region a profile reads: a picture that differs from another only outside the strip's region must give
// the same profile bit for bit, in every kind of profile. That is what lets the decoders skip the rest.
#include "measure/profile/StripRegion.h"
#include "common/MeasureFixtures.h"
#include "measure/params/TMeasureParams.h"
#include "measure/photometry/LinearProfile.h"
#include "measure/profile/Profile.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using fm::Bitmap32;
using fm::PictureRegion;
using fm::PixelSpan;

Bitmap32 NoisePicture(int width, int height, uint32_t seed)
{
    Bitmap32 picture;
    picture.SetSize(width, height);
    std::mt19937 random(seed);
    uint32_t* bits = picture.Bits();
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i)
        bits[i] = 0xFF000000u | (random() & 0xFFFFFFu);
    return picture;
}

// The picture with every pixel outside the region replaced: bright where the original is dark and so on.
Bitmap32 OutsideChanged(const Bitmap32& picture, const PictureRegion& region)
{
    Bitmap32 changed = picture;
    uint32_t* bits = changed.Bits();
    const int width = picture.Width();
    const PixelSpan rows = region.Rows(picture.Height());
    for (int y = 0; y < picture.Height(); ++y) {
        const PixelSpan span = y >= rows.first && y <= rows.last ? region.Columns(y, width) : PixelSpan{};
        for (int x = 0; x < width; ++x) {
            if (span.Empty() || x < span.first || x > span.last)
                bits[static_cast<size_t>(y) * width + x] ^= 0x00FFFFFFu;
        }
    }
    return changed;
}

TEST(StripRegion, HoldsEveryPixelThatAnyProfileReads)
{
    const fmtest::LineTexts cases[] = {
        {"horizontal", "10", "40", "150", "40", "9"},
        {"horizontal on half pixels", "10,5", "40,5", "150,5", "40,5", "10"},
        {"reversed", "150", "41", "10", "41", "7"},
        {"vertical", "80", "5", "80", "90", "21"},
        {"diagonal", "3", "2", "155", "96", "11"},
        {"steep", "70", "1", "90", "98", "5"},
        {"shallow", "1", "60", "158", "52", "3"},
        {"beyond the picture", "-40", "-10", "200", "130", "15"},
        {"along the right edge", "159", "0", "159", "99", "4"},
        {"along the bottom edge", "0", "99", "159", "99", "2"},
        {"one point", "50", "50", "50", "50", "6"},
        {"no width", "12", "30", "140", "70", "0"},
        {"negative width", "12", "30", "140", "70", "-8"},
        {"wider than the picture", "20", "50", "140", "50", "400"},
    };
    const Bitmap32 picture = NoisePicture(160, 100, 7);
    for (const fmtest::LineTexts& c : cases) {
        SCOPED_TRACE(c.name);
        const fm::TMeasureParams params = fmtest::LineParams(c);
        const PictureRegion region = fm::StripRegion(params);
        ASSERT_FALSE(region.IsEverything());
        const Bitmap32 changed = OutsideChanged(picture, region);
        for (const int threads : {1, 2}) {
            fm::ProfileRequest request;
            request.saturation = true;
            request.threads = threads;
            fmtest::ExpectSameResult(fm::ComputeProfile(picture, params, request),
                                     fm::ComputeProfile(changed, params, request));
        }
        fmtest::ExpectSameResult(
            fm::ComputeLinearProfile(picture, params, {.saturation = true, .threads = 1}),
            fm::ComputeLinearProfile(changed, params, {.saturation = true, .threads = 1}));
    }
}

TEST(StripRegion, KeepsToTheStrip)
{
    // A horizontal strip 51 pixels wide on a 6000 x 4000 photo: 26 normals to either side (half of 51,
    // rounded to even), the row below the last sample, a few rows of slack, and the line's columns.
    fm::MeasureFieldTexts texts;
    texts.XS = "100";
    texts.YS = "2000";
    texts.XE = "5900";
    texts.YE = "2000";
    texts.Width = "51";
    const PictureRegion region = fm::StripRegion(fm::ReadMeasureParams(texts));
    const PixelSpan rows = region.Rows(4000);
    EXPECT_GE(rows.first, 2000 - 26 - 3);
    EXPECT_LE(rows.last, 2000 + 26 + 4);
    EXPECT_LE(rows.first, 1974);
    EXPECT_GE(rows.last, 2027);
    const PixelSpan columns = region.Columns(2000, 6000);
    EXPECT_LE(columns.first, 100);
    EXPECT_GE(columns.first, 96);
    EXPECT_GE(columns.last, 5901);
    EXPECT_LE(columns.last, 5904);
    // A diagonal one holds each row's crossing only.
    // Moved in whole: copying short literals into the fields trips a false -Wstringop-overflow of GCC 12.
    texts.XS = std::string("0");
    texts.YS = std::string("0");
    texts.XE = std::string("5999");
    texts.YE = std::string("3999");
    const PictureRegion diagonal = fm::StripRegion(fm::ReadMeasureParams(texts));
    const PixelSpan middle = diagonal.Columns(2000, 6000);
    EXPECT_LT(middle.last - middle.first, 120);
    EXPECT_TRUE(diagonal.Columns(0, 6000).first == 0);
}

TEST(PictureRegion, EverythingAndCornersThatAreNotNumbers)
{
    const PictureRegion everything = PictureRegion::Everything();
    EXPECT_EQ(everything.Rows(30).first, 0);
    EXPECT_EQ(everything.Rows(30).last, 29);
    EXPECT_EQ(everything.Columns(5, 40).last, 39);
    EXPECT_TRUE(everything.Rows(0).Empty());
    const double nan = std::nan("");
    EXPECT_TRUE(PictureRegion::Around({{{0, 0}, {nan, 1}, {2, 2}, {0, 2}}}, 1).IsEverything());
    // Wholly outside: nothing.
    const PictureRegion outside =
        PictureRegion::Around({{{-50, -50}, {-40, -50}, {-40, -40}, {-50, -40}}}, 2);
    EXPECT_TRUE(outside.Rows(100).Empty());
    EXPECT_TRUE(outside.Columns(0, 100).Empty());
}

} // namespace
