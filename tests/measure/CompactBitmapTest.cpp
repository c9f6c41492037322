// A compact bitmap holds only the strip's part of each row: it must give the whole picture's pixels there and
// 0 elsewhere, and every kind of profile measured from it must equal the whole picture's bit for bit.
#include "common/MeasureFixtures.h"
#include "measure/params/TMeasureParams.h"
#include "measure/photometry/LinearProfile.h"
#include "measure/photometry/Photometry.h"
#include "measure/profile/Profile.h"
#include "measure/profile/StripRegion.h"
#include "measure/raster/Bitmap32.h"
#include "measure/raster/RowSpans.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {

using fm::Bitmap32;
using fm::MeasureResult;
using fm::PictureRegion;
using fm::PixelSpan;

constexpr int kWidth = 160;
constexpr int kHeight = 100;

// Noise with every channel at 255 now and then, so that saturation marks have something to mark.
Bitmap32 speckledPicture(uint32_t seed)
{
    Bitmap32 picture;
    picture.SetSize(kWidth, kHeight);
    std::mt19937 random(seed);
    uint32_t* bits = picture.Bits();
    for (size_t i = 0; i < static_cast<size_t>(kWidth) * kHeight; ++i)
        bits[i] = 0xFF000000u | (random() % 7 == 0 ? 0xFFFFFFu : random() & 0xFFFFFFu);
    return picture;
}

// The region's pixels of the picture, as the decoders keep them for a measurement.
Bitmap32 Compacted(const Bitmap32& whole, const PictureRegion& region)
{
    Bitmap32 compact;
    compact.SetCompact(std::make_shared<const fm::RowSpans>(region, whole.Width(), whole.Height()));
    const PixelSpan rows = region.Rows(whole.Height());
    for (int y = rows.first; y <= rows.last; ++y) {
        const PixelSpan span = region.Columns(y, whole.Width());
        for (int x = span.first; x <= span.last; ++x)
            compact.PixelToWrite(span.first, y)[x - span.first] = whole.Pixel(x, y);
    }
    return compact;
}

const fmtest::LineTexts kLines[] = {
    {"horizontal", "10", "40", "150", "40", "9"},
    {"horizontal, reversed", "150", "41,5", "10", "41,5", "8"},
    {"vertical", "80", "5", "80", "90", "21"},
    {"vertical, upwards", "33,25", "96", "33,25", "2", "6"},
    {"diagonal down", "3", "2", "155", "96", "11"},
    {"diagonal down, reversed", "155", "96", "3", "2", "11"},
    {"diagonal up", "4", "97", "156", "3", "13"},
    {"diagonal up, reversed", "156", "3", "4", "97", "5"},
    {"steep", "70", "1", "90", "98", "5"},
    {"shallow", "1", "60", "158", "52", "3"},
    {"beyond the picture at both ends", "-40", "-10", "200", "130", "15"},
    {"beyond the picture, steep", "90", "-50", "60", "160", "7"},
    {"outside the picture", "-90", "-60", "-20", "-30", "5"},
    {"along the right edge", "159", "0", "159", "99", "4"},
    {"along the bottom edge", "0", "99", "159", "99", "2"},
    {"one point", "50", "50", "50", "50", "6"},
    {"negative width", "12", "30", "140", "70", "-8"},
    {"wider than the picture", "20", "50", "140", "50", "400"},
};

TEST(CompactBitmap, HoldsTheStripsPixelsAndMeasuresAsTheWholePicture)
{
    const Bitmap32 photo = speckledPicture(3);
    const Bitmap32 second = speckledPicture(4);
    const Bitmap32 dark = speckledPicture(5);
    for (const fmtest::LineTexts& line : kLines) {
        SCOPED_TRACE(line.name);
        const fm::TMeasureParams params = fmtest::LineParams(line);
        const PictureRegion region = fm::StripRegion(params);
        const Bitmap32 compact = Compacted(photo, region);
        fmtest::ExpectRegionPixels(compact, photo, region);

        for (const int threads : {1, 2}) {
            SCOPED_TRACE(testing::Message() << threads << " threads");
            fmtest::ExpectSameResult(
                fm::ComputeProfile(compact, params, {.saturation = true, .threads = threads}),
                fm::ComputeProfile(photo, params, {.saturation = true, .threads = threads}));
            fmtest::ExpectSameResult(
                fm::ComputeLinearProfile(compact, params, {.saturation = true, .threads = threads}),
                fm::ComputeLinearProfile(photo, params, {.saturation = true, .threads = threads}));
        }
        const fm::Series reference = fm::ComputeProfile(second, params).curves.All;
        fmtest::ExpectSameResult(fm::ComputeProfile(compact, params, {.reference = &reference}),
                                 fm::ComputeProfile(photo, params, {.reference = &reference}));

        // Averaged photos less a dark picture, all of them compact, in codes and in linear light.
        const Bitmap32 compactSecond = Compacted(second, region);
        const Bitmap32 compactDark = Compacted(dark, region);
        for (const bool linear : {false, true}) {
            SCOPED_TRACE(linear ? "linear light" : "codes");
            fmtest::ExpectSameResult(fm::ComputePhotometricProfile({&compact, &compactSecond},
                                                                   {.linear = linear, .dark = &compactDark},
                                                                   params, {.saturation = true}),
                                     fm::ComputePhotometricProfile({&photo, &second},
                                                                   {.linear = linear, .dark = &dark}, params,
                                                                   {.saturation = true}));
        }
    }
}

TEST(CompactBitmap, ACleanCopySharesItWhateverTheDisplayHeld)
{
    // The session's display is a clean copy of its source: a compact source is taken as it is, also by a
    // display that holds pixels of its own of the same size, and a restore gives it back whole.
    const Bitmap32 photo = speckledPicture(6);
    const fm::TMeasureParams params = fmtest::LineParams(kLines[4]);
    const PictureRegion region = fm::StripRegion(params);
    const Bitmap32 compact = Compacted(photo, region);
    const MeasureResult expected = fm::ComputeProfile(photo, params);
    for (const bool ownPixels : {false, true}) {
        SCOPED_TRACE(ownPixels ? "display with pixels of its own" : "empty display");
        Bitmap32 display;
        if (ownPixels)
            display = speckledPicture(7);
        display.CleanCopy(compact, kWidth, kHeight);
        fmtest::ExpectRegionPixels(display, photo, region);
        fmtest::ExpectSameResult(fm::ComputeProfile(display, params), expected);
        display.Restore(compact, fm::Damage::Everything());
        fmtest::ExpectRegionPixels(display, photo, region);
    }
    // Taking a size again makes it a bitmap of whole rows, all zero.
    Bitmap32 resized = compact;
    resized.SetSize(kWidth, kHeight);
    EXPECT_FALSE(resized.Compact());
    EXPECT_EQ(resized.Pixel(80, 50), 0u);
    EXPECT_TRUE(compact.Compact());
}

} // namespace
