#pragma once

// Small bitmaps and lines for the measurement core's tests.
#include "common/UserError.h"
#include "measure/params/TMeasureParams.h"
#include "measure/profile/MeasureResult.h"
#include "measure/profile/Series.h"
#include "measure/raster/Bitmap32.h"
#include "measure/raster/PictureRegion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

namespace fmtest {

// Deterministic generator, independent of the standard library's distributions.
class Random {
public:
    explicit Random(uint64_t seed) : m_state(seed) {}
    uint32_t Next()
    {
        m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(m_state >> 32);
    }
    // In [low, high).
    int Between(int low, int high)
    {
        return low + static_cast<int>(Next() % static_cast<uint32_t>(high - low));
    }
    // A multiple of 1/1024 in [low, high).
    float Coordinate(int low, int high)
    {
        return low + static_cast<float>(Next() % ((high - low) * 1024u)) / 1024;
    }

private:
    uint64_t m_state;
};

inline fm::Bitmap32 FilledBitmap(int width, int height, uint32_t color = 0)
{
    fm::Bitmap32 bitmap;
    bitmap.SetSize(width, height);
    std::fill(bitmap.Bits(), bitmap.Bits() + static_cast<size_t>(width) * height, color);
    return bitmap;
}

inline constexpr uint32_t kOpaque = 0xFF000000u;

// Random pixels, with the bits of `set` set in each (kOpaque for opaque ones).
inline fm::Bitmap32 RandomBitmap(int width, int height, uint64_t seed, uint32_t set = 0)
{
    Random random(seed);
    fm::Bitmap32 bitmap;
    bitmap.SetSize(width, height);
    uint32_t* bits = bitmap.Bits();
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i)
        bits[i] = random.Next() | set;
    return bitmap;
}

// The same points in the same order, to the bit (the sign of zero included).
inline void ExpectSameSeries(const fm::Series& actual, const fm::Series& expected, const char* name)
{
    ASSERT_EQ(actual.Count(), expected.Count()) << name;
    for (int i = 0; i < actual.Count(); ++i) {
        ASSERT_EQ(actual.XValue(i), expected.XValue(i)) << name << " point " << i;
        ASSERT_EQ(actual.YValue(i), expected.YValue(i)) << name << " point " << i;
        ASSERT_EQ(std::signbit(actual.YValue(i)), std::signbit(expected.YValue(i))) << name << " point " << i;
    }
}

// The four curves of two results the same to the bit, NaN included.
inline void ExpectSameResult(const fm::MeasureResult& a, const fm::MeasureResult& b)
{
    const fm::Series* as[] = {&a.curves.R, &a.curves.G, &a.curves.B, &a.curves.All};
    const fm::Series* bs[] = {&b.curves.R, &b.curves.G, &b.curves.B, &b.curves.All};
    for (int c = 0; c < 4; ++c) {
        ASSERT_EQ(as[c]->Count(), bs[c]->Count());
        for (int i = 0; i < as[c]->Count(); ++i) {
            // Bit for bit, NaN included.
            EXPECT_EQ(std::memcmp(&as[c]->Points()[i], &bs[c]->Points()[i], sizeof(fm::SeriesPoint)), 0)
                << "curve " << c << " point " << i << ": " << as[c]->Points()[i].y << " vs "
                << bs[c]->Points()[i].y;
        }
    }
    EXPECT_EQ(a.saturation, b.saturation);
}

inline void ExpectSameBitmap(const fm::Bitmap32& actual, const fm::Bitmap32& expected)
{
    ASSERT_EQ(actual.Width(), expected.Width());
    ASSERT_EQ(actual.Height(), expected.Height());
    for (int y = 0; y < actual.Height(); ++y)
        for (int x = 0; x < actual.Width(); ++x)
            ASSERT_EQ(actual.Pixel(x, y), expected.Pixel(x, y)) << "at " << x << ", " << y;
}

// A measurement line with its derived geometry, weighted 0.3 / 0.5 / 0.2.
inline fm::TMeasureParams LineParams(float xs, float ys, float xe, float ye, float width, float ls = 400,
                                     float le = 800)
{
    fm::TMeasureParams params;
    params.XS = xs;
    params.YS = ys;
    params.XE = xe;
    params.YE = ye;
    params.LS = ls;
    params.LE = le;
    params.Width = width;
    params.FactorR = 0.3f;
    params.FactorG = 0.5f;
    params.FactorB = 0.2f;
    fm::DeriveGeometry(params);
    return params;
}

// A compact bitmap holds the whole picture's pixel wherever the region holds one and 0 elsewhere, a pixel
// around the picture included.
inline void ExpectRegionPixels(const fm::Bitmap32& compact, const fm::Bitmap32& whole,
                               const fm::PictureRegion& region)
{
    ASSERT_TRUE(compact.Compact());
    ASSERT_EQ(compact.Width(), whole.Width());
    ASSERT_EQ(compact.Height(), whole.Height());
    const fm::PixelSpan rows = region.Rows(whole.Height());
    int differing = 0;
    for (int y = -1; y <= whole.Height(); ++y) {
        const fm::PixelSpan span =
            y >= rows.first && y <= rows.last ? region.Columns(y, whole.Width()) : fm::PixelSpan{};
        for (int x = -1; x <= whole.Width(); ++x) {
            const bool inside = x >= span.first && x <= span.last;
            const uint32_t expected = inside ? whole.Pixel(x, y) : 0u;
            if (compact.Pixel(x, y) != expected && differing++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << compact.Pixel(x, y)
                              << " instead of " << expected;
        }
    }
    EXPECT_EQ(differing, 0);
}

// A measurement line as typed into the fields, named for the test's messages.
struct LineTexts {
    const char* name;
    const char *xs, *ys, *xe, *ye, *width;
};

inline fm::TMeasureParams LineParams(const LineTexts& line)
{
    fm::MeasureFieldTexts texts;
    texts.XS = line.xs;
    texts.YS = line.ys;
    texts.XE = line.xe;
    texts.YE = line.ye;
    texts.Width = line.width;
    return fm::ReadMeasureParams(texts);
}

// The message of the UserError the action throws.
inline std::string ThrownMessage(const std::function<void()>& action)
{
    try {
        action();
    } catch (const fm::UserError& error) {
        return error.what();
    }
    return "(nothing thrown)";
}

} // namespace fmtest
