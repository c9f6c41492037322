#pragma once

#include "measure/raster/Bitmap32.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace fm {

// 255 * (i / 255)^1.6 rounded half to even; no entry lies within 0.0008 of a tie.
// clang-format off
inline constexpr std::array<uint8_t, 256> kInterpolationWeights = {
      0,   0,   0,   0,   0,   0,   1,   1,   1,   1,   1,   2,   2,   2,   2,   3,
      3,   3,   4,   4,   4,   5,   5,   5,   6,   6,   7,   7,   7,   8,   8,   9,
      9,  10,  10,  11,  11,  12,  12,  13,  13,  14,  14,  15,  15,  16,  16,  17,
     18,  18,  19,  19,  20,  21,  21,  22,  23,  23,  24,  25,  25,  26,  27,  27,
     28,  29,  29,  30,  31,  31,  32,  33,  34,  34,  35,  36,  37,  38,  38,  39,
     40,  41,  42,  42,  43,  44,  45,  46,  46,  47,  48,  49,  50,  51,  52,  53,
     53,  54,  55,  56,  57,  58,  59,  60,  61,  62,  63,  64,  64,  65,  66,  67,
     68,  69,  70,  71,  72,  73,  74,  75,  76,  77,  78,  79,  80,  81,  83,  84,
     85,  86,  87,  88,  89,  90,  91,  92,  93,  94,  95,  97,  98,  99, 100, 101,
    102, 103, 104, 106, 107, 108, 109, 110, 111, 113, 114, 115, 116, 117, 119, 120,
    121, 122, 123, 125, 126, 127, 128, 130, 131, 132, 133, 135, 136, 137, 138, 140,
    141, 142, 143, 145, 146, 147, 149, 150, 151, 153, 154, 155, 157, 158, 159, 161,
    162, 163, 165, 166, 167, 169, 170, 171, 173, 174, 176, 177, 178, 180, 181, 183,
    184, 185, 187, 188, 190, 191, 193, 194, 196, 197, 198, 200, 201, 203, 204, 206,
    207, 209, 210, 212, 213, 215, 216, 218, 219, 221, 222, 224, 225, 227, 228, 230,
    231, 233, 235, 236, 238, 239, 241, 242, 244, 245, 247, 249, 250, 252, 253, 255,
};
// clang-format on

// The sampling of a bitmap at fractional positions: where a position falls in 1/256 pixel, which pixels it
// reads and with which weights. The profile kernels share it, so that every kernel samples the same points.
class Sampler {
public:
    explicit Sampler(const Bitmap32& bitmap)
        : m_bits(bitmap.Bits()), m_rows(bitmap.RowOffsets()), m_width(bitmap.Width()),
          m_height(bitmap.Height()), m_right((static_cast<int64_t>(bitmap.Width()) - 1) * 256),
          m_bottom((static_cast<int64_t>(bitmap.Height()) - 1) * 256)
    {
    }

    uint32_t At(float x, float y) const { return PackBytes(LanesAt(x, y)); }

    // The sampled colour with each byte in its own 16-bit lane.
    uint64_t LanesAt(float x, float y) const
    {
        int64_t fx = 0;
        int64_t fy = 0;
        if (!ToSubpixel(x, fx) || !ToSubpixel(y, fy) || fx < 0 || fy < 0)
            return 0;
        if (Interpolates(fx, fy)) {
            const uint32_t wx = kInterpolationWeights[255 - (fx & 255)];
            const uint32_t wy = kInterpolationWeights[255 - (fy & 255)];
            const uint32_t* top = PixelAddress(fx >> 8, fy >> 8);
            const uint32_t* bottom = top + RowStride(fy >> 8);
            const uint64_t upper = Mix(SpreadBytes(top[0]), SpreadBytes(top[1]), wx);
            const uint64_t lower = Mix(SpreadBytes(bottom[0]), SpreadBytes(bottom[1]), wx);
            return Mix(upper, lower, wy);
        }
        return SpreadBytes(EdgeAt(fx, fy));
    }

    // For a position in 1/256 pixel, not negative: whether it lies before the last column and row, where the
    // four pixels around it are interpolated.
    bool Interpolates(int64_t fx, int64_t fy) const { return fx < m_right && fy < m_bottom; }

    // The colour at any other position, not negative: the last column and row yield their pixels only exactly
    // on their centre lines.
    uint32_t EdgeAt(int64_t fx, int64_t fy) const
    {
        if (fx == m_right && fy <= m_bottom)
            return *PixelAddress(m_width - 1, fy >> 8);
        if (fx <= m_right && fy == m_bottom)
            return *PixelAddress(fx >> 8, m_height - 1);
        return 0;
    }

    const uint32_t* PixelAddress(int64_t column, int64_t row) const
    {
        if (m_rows)
            return m_bits + (m_rows[row] + column);
        return m_bits + static_cast<size_t>(row) * static_cast<size_t>(m_width) + static_cast<size_t>(column);
    }
    // Pixels from a pixel of `row` to the one below it: the width, or a compact bitmap's distance.
    ptrdiff_t RowStride(int64_t row) const
    {
        if (m_rows)
            return static_cast<ptrdiff_t>(m_rows[row + 1] - m_rows[row]);
        return static_cast<ptrdiff_t>(m_width);
    }

    // A position in 1/256 pixel, rounded half to even; false when it does not fit a 32-bit integer (or is
    // NaN).
    static bool ToSubpixel(float coordinate, int64_t& subpixel)
    {
        const float scaled = coordinate * 256.0f; // exact, or infinite
        if (!(scaled >= -2147483648.0f && scaled < 2147483648.0f))
            return false;
        subpixel = std::lrint(scaled);
        return true;
    }

    // The four bytes of a colour, each in the low half of its own 16-bit lane.
    static uint64_t SpreadBytes(uint32_t color)
    {
        uint64_t v = color;
        v = (v | (v << 16)) & 0x0000FFFF0000FFFFull;
        return (v | (v << 8)) & kLaneMask;
    }

    static uint32_t PackBytes(uint64_t v)
    {
        v = (v | (v >> 8)) & 0x0000FFFF0000FFFFull;
        return static_cast<uint32_t>(v | (v >> 16));
    }

private:
    static constexpr uint64_t kLaneMask = 0x00FF00FF00FF00FFull;

    // Per byte: (a * w + b * (256 - w)) / 256, remainder dropped. A lane cannot carry into the next one,
    // since 255 * w + 255 * (256 - w) < 2^16.
    static uint64_t Mix(uint64_t a, uint64_t b, uint32_t w)
    {
        return ((a * w + b * (256 - w)) >> 8) & kLaneMask;
    }

    const uint32_t* m_bits;
    const int64_t* m_rows; // a compact bitmap's row offsets, or null
    int64_t m_width;
    int64_t m_height;
    int64_t m_right;
    int64_t m_bottom;
};

// Whether base + k * step is exactly a double for every |k| <= h: then stepping a sample position in double
// arithmetic, even k by k, yields the point that extended precision gives, and both round alike to float.
bool ExactInDouble(float base, float step, int64_t h);

} // namespace fm
