#include "measure/Profile.h"

#include "common/UserError.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

    uint32_t at(float x, float y) const { return packBytes(lanesAt(x, y)); }

    // The sampled colour with each byte in its own 16-bit lane.
    uint64_t lanesAt(float x, float y) const
    {
        int64_t fx = 0;
        int64_t fy = 0;
        if (!toSubpixel(x, fx) || !toSubpixel(y, fy) || fx < 0 || fy < 0)
            return 0;
        if (interpolates(fx, fy)) {
            const uint32_t wx = kInterpolationWeights[255 - (fx & 255)];
            const uint32_t wy = kInterpolationWeights[255 - (fy & 255)];
            const uint32_t* top = pixelAddress(fx >> 8, fy >> 8);
            const uint32_t* bottom = top + m_width;
            const uint64_t upper = mix(spreadBytes(top[0]), spreadBytes(top[1]), wx);
            const uint64_t lower = mix(spreadBytes(bottom[0]), spreadBytes(bottom[1]), wx);
            return mix(upper, lower, wy);
        }
        return spreadBytes(edgeAt(fx, fy));
    }

    // For a position in 1/256 pixel, not negative: whether it lies before the last column and row, where the
    // four pixels around it are interpolated.
    bool interpolates(int64_t fx, int64_t fy) const { return fx < m_right && fy < m_bottom; }

    // The colour at any other position, not negative: the last column and row yield their pixels only exactly
    // on their centre lines.
    uint32_t edgeAt(int64_t fx, int64_t fy) const
    {
        if (fx == m_right && fy <= m_bottom)
            return *pixelAddress(m_width - 1, fy >> 8);
        if (fx <= m_right && fy == m_bottom)
            return *pixelAddress(fx >> 8, m_height - 1);
        return 0;
    }

    const uint32_t* pixelAddress(int64_t column, int64_t row) const
    {
        return m_bits + static_cast<size_t>(row) * static_cast<size_t>(m_width) + static_cast<size_t>(column);
    }
    size_t stride() const { return static_cast<size_t>(m_width); }

private:
    const uint32_t* m_bits;
    int64_t m_width;
    int64_t m_height;
    int64_t m_right;
    int64_t m_bottom;
};

struct ChannelSums {
    float r = 0, g = 0, b = 0;
    uint8_t saturated = 0; // SaturatedChannel bits: channels that were 255 in a sample
};

// SaturatedChannel bits of a colour's bytes that are 255.
inline uint8_t saturatedChannels(uint32_t color)
{
    return static_cast<uint8_t>((((color >> 16) & 0xFF) == 0xFF ? SaturatedRed : 0) |
                                (((color >> 8) & 0xFF) == 0xFF ? SaturatedGreen : 0) |
                                ((color & 0xFF) == 0xFF ? SaturatedBlue : 0));
}

// For a finite float v: |v| < 2^(topExponent(v) + 1); lowBitExponent(v) is the weight of its last mantissa
// bit.
int biasedExponent(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return static_cast<int>((bits >> 23) & 0xFF);
}

int topExponent(float value)
{
    const int biased = biasedExponent(value);
    return biased == 0 ? -127 : biased - 127;
}

int lowBitExponent(float value)
{
    const int biased = biasedExponent(value);
    return biased == 0 ? -149 : biased - 150;
}

// Whether base + k * step is exactly a double for every |k| <= h. All of them are multiples of 2^e, e the
// lower of the two last mantissa bits; when |base| and h * |step| both stay below 2^(e + 52), none reaches
// 2^(e + 53). Then double arithmetic, even stepping k by k, yields the exact value, as extended precision
// does, and both round alike to float.
bool exactInDouble(float base, float step, int64_t h)
{
    if (!std::isfinite(base) || !std::isfinite(step))
        return false;
    if (step == 0 || h == 0)
        return true;
    const int e = base == 0 ? lowBitExponent(step) : std::min(lowBitExponent(base), lowBitExponent(step));
    const int bitsOfH = std::bit_width(static_cast<uint64_t>(h));
    return (base == 0 || topExponent(base) + 1 <= e + 52) && topExponent(step) + 1 + bitsOfH <= e + 52;
}

// Below this many samples across, integer sums of bytes stay below 2^24, where the float sums are exact.
constexpr int64_t kExactSumSamples = 65793;

#if defined(__SSE2__)
// Per subpixel offset a: the interpolation weights as 16-bit lanes, four times w then four times 256 - w,
// w = InterpolationWeights[255 - a].
struct alignas(16) WeightVectors {
    uint16_t lanes[256][8];
};

const WeightVectors& weightVectors()
{
    static const WeightVectors table = [] {
        WeightVectors t{};
        for (int a = 0; a < 256; ++a) {
            const uint16_t w = kInterpolationWeights[255 - a];
            for (int i = 0; i < 4; ++i) {
                t.lanes[a][i] = w;
                t.lanes[a][i + 4] = static_cast<uint16_t>(256 - w);
            }
        }
        return t;
    }();
    return table;
}
#endif

class ProfileKernel {
public:
    ProfileKernel(const Bitmap32& display, const TMeasureParams& params, bool marks)
        : m_marks(marks), m_sampler(display), m_params(params), m_n(params.StepCount), m_h(params.HalfWidth)
    {
    }

    // The channel sums at positions first..last - 1.
    void sums(int64_t first, int64_t last, ChannelSums* out) const
    {
#if defined(__SSE2__)
        // Neighbouring positions read nearly the same pixels. Taking a block of them a stretch of the strip
        // at a time keeps those pixels in the first-level cache even for wide strips.
        for (int64_t start = first; start < last; start += kBlock) {
            __m128d fastSteps[kBlock];
            ChannelSums* fastOut[kBlock];
            int fast = 0;
            for (int64_t i = start; i < std::min(start + kBlock, last); ++i) {
                ChannelSums& sums = out[i - first];
                sums = {};
                const auto [stepX, stepY] = stepPoint(i);
                if (m_h < 0)
                    continue;
                if (!fastPossible(stepX, stepY)) {
                    sums = exactPosition(stepX, stepY);
                    continue;
                }
                fastSteps[fast] = _mm_set_pd(stepY, stepX);
                fastOut[fast++] = &sums;
            }
            if (m_marks)
                fastBlock<true>(fastSteps, fastOut, fast);
            else
                fastBlock<false>(fastSteps, fastOut, fast);
        }
#else
        // Without SSE2 every position takes the exact path.
        for (int64_t i = first; i < last; ++i) {
            const auto [stepX, stepY] = stepPoint(i);
            out[i - first] = m_h < 0 ? ChannelSums{} : exactPosition(stepX, stepY);
        }
#endif
    }

private:
    static constexpr int kBlock = 8;

    std::pair<float, float> stepPoint(int64_t i) const
    {
        return {StepValue(m_params.XS, m_params.XE, i, m_n), StepValue(m_params.YS, m_params.YE, i, m_n)};
    }

    // Whether the samples across this position can be found in double arithmetic and summed in integers.
    bool fastPossible(float stepX, float stepY) const
    {
        return 2 * m_h + 1 <= kExactSumSamples && exactInDouble(stepX, m_params.NormalX, m_h) &&
               exactInDouble(stepY, m_params.NormalY, m_h);
    }

#if defined(__SSE2__)
    // The samples across `count` positions, a stretch of the strip at a time. Each position's points are
    // step + k * normal, exact in double (fastPossible), however they are reached; its sums are exact
    // integers, which do not depend on the order of the samples. Saturation marks only when asked for: they
    // cost a tenth of the time.
    template <bool kMarks> void fastBlock(const __m128d* steps, ChannelSums* const* out, int count) const
    {
        constexpr int64_t kStretch = 32;
        const __m128d normal = _mm_set_pd(m_params.NormalY, m_params.NormalX);
        const __m128i full = _mm_set1_epi32(255);
        __m128i totals[kBlock];
        __m128i clipped[kBlock]; // per lane: a sample was 255
        for (int p = 0; p < count; ++p)
            totals[p] = clipped[p] = _mm_setzero_si128();
        for (int64_t from = -m_h; from <= m_h; from += kStretch) {
            const int64_t to = std::min(from + kStretch - 1, m_h);
            const __m128d offset = _mm_mul_pd(_mm_set1_pd(static_cast<double>(from)), normal);
            for (int p = 0; p < count; ++p) {
                __m128d point = _mm_add_pd(steps[p], offset);
                __m128i total = totals[p];
                __m128i clip = clipped[p];
                for (int64_t k = from; k <= to; ++k) {
                    const __m128i color = sampleLanes(point);
                    total = _mm_add_epi32(total, color);
                    if constexpr (kMarks)
                        clip = _mm_or_si128(clip, _mm_cmpeq_epi32(color, full));
                    point = _mm_add_pd(point, normal);
                }
                totals[p] = total;
                clipped[p] = clip;
            }
        }
        for (int p = 0; p < count; ++p) {
            alignas(16) uint32_t lanes[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(lanes), totals[p]);
            // Lanes 0, 1, 2: blue, green, red.
            const int clip = _mm_movemask_ps(_mm_castsi128_ps(clipped[p]));
            const auto saturated =
                static_cast<uint8_t>(((clip & 4) ? SaturatedRed : 0) | ((clip & 2) ? SaturatedGreen : 0) |
                                     ((clip & 1) ? SaturatedBlue : 0));
            *out[p] = {static_cast<float>(lanes[2]), static_cast<float>(lanes[1]),
                       static_cast<float>(lanes[0]), saturated};
        }
    }

    // The sampler's arithmetic in 16-bit lanes: a * w + b * (256 - w) stays below 2^16, so every lane holds
    // the exact integer of the byte-wise definition. The colour's bytes come back in 32-bit lanes.
    inline __attribute__((always_inline)) __m128i sampleLanes(__m128d point) const
    {
        const __m128i zero = _mm_setzero_si128();
        // Rounded to float, scaled exactly, rounded half to even; out of the int range gives INT_MIN.
        const __m128i fixed = _mm_cvtps_epi32(_mm_mul_ps(_mm_cvtpd_ps(point), _mm_set1_ps(256.0f)));
        const auto both = static_cast<uint64_t>(_mm_cvtsi128_si64(fixed));
        const int64_t fx = static_cast<int32_t>(both);
        const int64_t fy = static_cast<int32_t>(both >> 32);
        if ((fx | fy) < 0)
            return zero;
        if (m_sampler.interpolates(fx, fy)) {
            const auto& weights = m_weights->lanes;
            const size_t stride = m_sampler.stride();
            const uint32_t* top = m_sampler.pixelAddress(fx >> 8, fy >> 8);
            const __m128i pixels =
                _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top)),
                                   _mm_loadl_epi64(reinterpret_cast<const __m128i*>(top + stride)));
            const __m128i wx = _mm_load_si128(reinterpret_cast<const __m128i*>(weights[fx & 255]));
            const __m128i wy = _mm_load_si128(reinterpret_cast<const __m128i*>(weights[fy & 255]));
            const __m128i upper = _mm_mullo_epi16(_mm_unpacklo_epi8(pixels, zero), wx);
            const __m128i lower = _mm_mullo_epi16(_mm_unpackhi_epi8(pixels, zero), wx);
            const __m128i rows = _mm_srli_epi16(
                _mm_add_epi16(_mm_unpacklo_epi64(upper, lower), _mm_unpackhi_epi64(upper, lower)), 8);
            const __m128i weighted = _mm_mullo_epi16(rows, wy);
            const __m128i color = _mm_srli_epi16(_mm_add_epi16(weighted, _mm_srli_si128(weighted, 8)), 8);
            return _mm_unpacklo_epi16(color, zero);
        }
        const uint32_t color = m_sampler.edgeAt(fx, fy);
        return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(color)), zero), zero);
    }
#endif

    ChannelSums exactPosition(float stepX, float stepY) const
    {
        ChannelSums sums;
        for (int64_t k = -m_h; k <= m_h; ++k) {
            const long double offset = static_cast<long double>(k);
            const float x = static_cast<float>(stepX + offset * m_params.NormalX);
            const float y = static_cast<float>(stepY + offset * m_params.NormalY);
            const uint32_t color = m_sampler.at(x, y);
            // Float sums: exact while below 2^24, rounded after each addition beyond.
            sums.r += static_cast<float>((color >> 16) & 0xFF);
            sums.g += static_cast<float>((color >> 8) & 0xFF);
            sums.b += static_cast<float>(color & 0xFF);
            sums.saturated |= saturatedChannels(color);
        }
        return sums;
    }

    bool m_marks;
    Sampler m_sampler;
    const TMeasureParams& m_params;
    int64_t m_n;
    int64_t m_h;
#if defined(__SSE2__)
    const WeightVectors* m_weights = &weightVectors();
#endif
};

// Positions go out in small batches to whichever thread is free, so that a thread that the system holds back
// does not hold up the other. Each position is computed alone and stored at its index: the split changes no
// bit of the result.
void computeSums(const ProfileKernel& kernel, int64_t count, int threads, std::vector<ChannelSums>& sums)
{
    sums.resize(static_cast<size_t>(count));
    if (threads < 2 || count < 2) {
        kernel.sums(0, count, sums.data());
        return;
    }
    const int64_t batch = std::clamp<int64_t>(count / 64, 1, 256);
    std::atomic<int64_t> next{0};
    const auto work = [&] {
        for (int64_t first = next.fetch_add(batch, std::memory_order_relaxed); first < count;
             first = next.fetch_add(batch, std::memory_order_relaxed))
            kernel.sums(first, std::min(first + batch, count), sums.data() + first);
    };
    std::thread helper;
    try {
        helper = std::thread(work);
    } catch (const std::system_error&) {
        // No second thread: this one does all the batches.
    }
    work();
    if (helper.joinable())
        helper.join();
}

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

MeasureResult ComputeProfile(const Bitmap32& display, const TMeasureParams& params,
                             const ProfileRequest& request)
{
    const int64_t n = params.StepCount;
    const int64_t h = params.HalfWidth;
    const int64_t d = 2 * h + 1;
    checkWork(n, d);

    const int64_t count = n >= 0 ? n + 1 : 0;
    int threads = request.threads;
    if (threads <= 0)
        threads = d > 0 && count * d >= kThreadedSamples && std::thread::hardware_concurrency() >= 2 ? 2 : 1;
    std::vector<ChannelSums> sums;
    computeSums(ProfileKernel(display, params, request.saturation), count, threads, sums);

    MeasureResult result;
    result.relative = request.reference != nullptr;
    if (request.saturation) {
        result.saturation.resize(static_cast<size_t>(count));
        for (size_t i = 0; i < sums.size(); ++i)
            result.saturation[i] = sums[i].saturated;
    }

    const bool relative = result.relative;
    ProfileSeries& out = result.curves;
    const size_t pointCount = static_cast<size_t>(count);
    if (!relative) {
        out.R.Reserve(pointCount);
        out.G.Reserve(pointCount);
        out.B.Reserve(pointCount);
    }
    out.All.Reserve(pointCount);

    const long double divisor = static_cast<long double>(d);
    for (int64_t i = 0; i < count; ++i) {
        const float sumR = sums[static_cast<size_t>(i)].r;
        const float sumG = sums[static_cast<size_t>(i)].g;
        const float sumB = sums[static_cast<size_t>(i)].b;

        const double wavelength = StepValue(params.LS, params.LE, i, n);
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
            if (i < request.reference->Count()) {
                const double r = request.reference->YValue(static_cast<int>(i));
                if (r != 0)
                    value = static_cast<double>(weighted / divisor / r * 100);
            }
            out.All.AddXY(wavelength, value);
        }
    }
    return result;
}

double AxisMaximum(const Series& all)
{
    const double maximum = static_cast<double>(all.MaxYValue() * 1.05L);
    if (maximum < 0)
        throw UserError("Der Maximalwert einer Achse muss >= Minimum sein");
    return maximum;
}

} // namespace fm
