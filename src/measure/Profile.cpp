#include "measure/Profile.h"

#include "common/UserError.h"

#include <cmath>
#include <string>

namespace fm {

namespace {

// 255 * (i / 255)^1.6 rounded half to even; no entry lies within 0.0008 of a tie.
// clang-format off
constexpr std::array<uint8_t, 256> kInterpolationWeights = {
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

constexpr uint64_t kLaneMask = 0x00FF00FF00FF00FFull;

// The four bytes of a colour, each in the low half of its own 16-bit lane.
inline uint64_t spreadBytes(uint32_t color)
{
    uint64_t v = color;
    v = (v | (v << 16)) & 0x0000FFFF0000FFFFull;
    return (v | (v << 8)) & kLaneMask;
}

inline uint32_t packBytes(uint64_t v)
{
    v = (v | (v >> 8)) & 0x0000FFFF0000FFFFull;
    return static_cast<uint32_t>(v | (v >> 16));
}

// Per byte: (a * w + b * (256 - w)) / 256, remainder dropped. A lane cannot carry into the next one,
// since 255 * w + 255 * (256 - w) < 2^16.
inline uint64_t mix(uint64_t a, uint64_t b, uint32_t w)
{
    return ((a * w + b * (256 - w)) >> 8) & kLaneMask;
}

// A position in 1/256 pixel, rounded half to even; false when it does not fit a 32-bit integer (or is NaN).
inline bool toSubpixel(float coordinate, int64_t& subpixel)
{
    const float scaled = coordinate * 256.0f; // exact, or infinite
    if (!(scaled >= -2147483648.0f && scaled < 2147483648.0f))
        return false;
    subpixel = std::lrint(scaled);
    return true;
}

class Sampler {
public:
    explicit Sampler(const Bitmap32& bitmap)
        : m_bits(bitmap.Bits()), m_width(bitmap.Width()), m_height(bitmap.Height()),
          m_right((static_cast<int64_t>(bitmap.Width()) - 1) * 256),
          m_bottom((static_cast<int64_t>(bitmap.Height()) - 1) * 256)
    {
    }

    uint32_t at(float x, float y) const
    {
        int64_t fx = 0;
        int64_t fy = 0;
        if (!toSubpixel(x, fx) || !toSubpixel(y, fy) || fx < 0 || fy < 0)
            return 0;
        if (fx < m_right && fy < m_bottom) {
            const uint32_t wx = kInterpolationWeights[255 - (fx & 255)];
            const uint32_t wy = kInterpolationWeights[255 - (fy & 255)];
            const uint32_t* top = pixelAddress(fx >> 8, fy >> 8);
            const uint32_t* bottom = top + m_width;
            const uint64_t upper = mix(spreadBytes(top[0]), spreadBytes(top[1]), wx);
            const uint64_t lower = mix(spreadBytes(bottom[0]), spreadBytes(bottom[1]), wx);
            return packBytes(mix(upper, lower, wy));
        }
        // The last column and row yield their pixels only exactly on their centre lines.
        if (fx == m_right && fy <= m_bottom)
            return *pixelAddress(m_width - 1, fy >> 8);
        if (fx <= m_right && fy == m_bottom)
            return *pixelAddress(fx >> 8, m_height - 1);
        return 0;
    }

private:
    const uint32_t* pixelAddress(int64_t column, int64_t row) const
    {
        return m_bits + static_cast<size_t>(row) * static_cast<size_t>(m_width) + static_cast<size_t>(column);
    }

    const uint32_t* m_bits;
    int64_t m_width;
    int64_t m_height;
    int64_t m_right;
    int64_t m_bottom;
};

void checkWork(int64_t steps, int64_t samplesAcross)
{
    if (steps > kMaxProfileSteps)
        throw UserError("Die Messung wäre zu groß: höchstens " + std::to_string(kMaxProfileSteps) +
                        " Schritte entlang der Messlinie sind möglich.");
    // A negative strip width means no samples at all.
    if (samplesAcross > 0 && (steps + 1) * samplesAcross > kMaxProfileSamples)
        throw UserError("Die Messung wäre zu groß: höchstens " + std::to_string(kMaxProfileSamples) +
                        " Abtastpunkte (Schritte × Streifenbreite) sind möglich.");
}

} // namespace

const std::array<uint8_t, 256>& InterpolationWeights()
{
    return kInterpolationWeights;
}

uint32_t SampleAt(const Bitmap32& bitmap, float x, float y)
{
    return Sampler(bitmap).at(x, y);
}

void ComputeProfile(const Bitmap32& display, const TMeasureParams& params, bool relative,
                    const Series& reference, ProfileSeries& out)
{
    const int64_t n = params.StepCount;
    const int64_t h = params.HalfWidth;
    const int64_t d = 2 * h + 1;
    checkWork(n, d);

    out.R.Clear();
    out.G.Clear();
    out.B.Clear();
    out.All.Clear();
    const size_t pointCount = n >= 0 ? static_cast<size_t>(n + 1) : 0;
    if (!relative) {
        out.R.Reserve(pointCount);
        out.G.Reserve(pointCount);
        out.B.Reserve(pointCount);
    }
    out.All.Reserve(pointCount);

    const Sampler sampler(display);
    const long double steps = static_cast<long double>(n);
    const long double divisor = static_cast<long double>(d);
    for (int64_t i = 0; i <= n; ++i) {
        // Every position from its own index, in extended precision, so that no error accumulates.
        const long double before = static_cast<long double>(n - i);
        const long double after = static_cast<long double>(i);
        const float stepX = static_cast<float>((before * params.XS + after * params.XE) / steps);
        const float stepY = static_cast<float>((before * params.YS + after * params.YE) / steps);

        float sumR = 0;
        float sumG = 0;
        float sumB = 0;
        for (int64_t k = -h; k <= h; ++k) {
            const long double offset = static_cast<long double>(k);
            const float x = static_cast<float>(stepX + offset * params.NormalX);
            const float y = static_cast<float>(stepY + offset * params.NormalY);
            const uint32_t color = sampler.at(x, y);
            // Float sums: exact while below 2^24, rounded after each addition beyond.
            sumR += static_cast<float>((color >> 16) & 0xFF);
            sumG += static_cast<float>((color >> 8) & 0xFF);
            sumB += static_cast<float>(color & 0xFF);
        }

        const double wavelength = static_cast<float>((before * params.LS + after * params.LE) / steps);
        // Formed from the sums and divided once, not from the three averages.
        const long double weighted = static_cast<long double>(params.FactorR) * sumR +
                                     static_cast<long double>(params.FactorG) * sumG +
                                     static_cast<long double>(params.FactorB) * sumB;
        if (!relative) {
            out.R.AddXY(wavelength, static_cast<double>(sumR / divisor));
            out.G.AddXY(wavelength, static_cast<double>(sumG / divisor));
            out.B.AddXY(wavelength, static_cast<double>(sumB / divisor));
            out.All.AddXY(wavelength, static_cast<double>(weighted / divisor));
        } else {
            // The reference pairs by position index, not by wavelength.
            double value = 0;
            if (i < reference.Count()) {
                const double r = reference.YValue(static_cast<int>(i));
                if (r != 0)
                    value = static_cast<double>(weighted / divisor / r * 100);
            }
            out.All.AddXY(wavelength, value);
        }
    }
}

double AxisMaximum(const Series& all)
{
    const double maximum = static_cast<double>(all.MaxYValue() * 1.05L);
    if (maximum < 0)
        throw UserError("Der Maximalwert einer Achse muss >= Minimum sein");
    return maximum;
}

} // namespace fm
