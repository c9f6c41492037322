#include "measure/photometry/LinearProfile.h"

#include "measure/profile/ProfileThreads.h"
#include "measure/profile/Sampler.h"
#include "measure/raster/Srgb.h"

#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace fm {

namespace {

// Samples are summed in float this many at a time, from the first offset of the strip on, and each such
// sum goes into double totals: float keeps the inner loop fast, double keeps wide strips exact enough. Both
// paths of the kernel group alike, so that a position gives the same bits on either.
constexpr int64_t kStretch = 32;

struct LightSums {
    double r = 0, g = 0, b = 0;
    uint8_t saturated = 0; // SaturatedChannel bits
};

// Per subpixel offset a: the weight of the left (upper) pixel, InterpolationWeights[255 - a] / 256, exact.
const std::array<float, 256>& weightFractions()
{
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int a = 0; a < 256; ++a)
            t[a] = static_cast<float>(kInterpolationWeights[255 - a]) / 256.0f;
        return t;
    }();
    return table;
}

// The interpolation of four decoded values, the same operations in the same order on both paths.
inline float interpolate(float topLeft, float topRight, float bottomLeft, float bottomRight, float wx,
                         float wy)
{
    const float cx = 1.0f - wx;
    const float cy = 1.0f - wy;
    const float upper = topLeft * wx + topRight * cx;
    const float lower = bottomLeft * wx + bottomRight * cx;
    return upper * wy + lower * cy;
}

// As in the byte sampler, a sample is 255 exactly when every pixel with a weight in it is 255. A code of 254
// decodes 2.27 below 255, so even under the smallest weight, 1/65536, the sample stays two float steps below
// 255; the products with weights that small are exact, and larger weights widen the gap.
uint8_t saturatedChannels(const LinearColor& light)
{
    return static_cast<uint8_t>((light.r == 255.0f ? SaturatedRed : 0) |
                                (light.g == 255.0f ? SaturatedGreen : 0) |
                                (light.b == 255.0f ? SaturatedBlue : 0));
}

#if defined(__SSE2__)
// Per channel (0 blue, 1 green, 2 red) and code: the decoded value in that channel's lane, zero in the
// others, so that a pixel's three lookups combine with two ORs.
struct alignas(16) DecodeLanes {
    float lanes[3][256][4];
};

// Per subpixel offset a: four times the weight fraction w, then four times 1 - w.
struct alignas(16) WeightLanes {
    float lanes[256][8];
};

const WeightLanes& weightLanes()
{
    static const WeightLanes table = [] {
        WeightLanes t{};
        const auto& weights = weightFractions();
        for (int a = 0; a < 256; ++a)
            for (int i = 0; i < 4; ++i) {
                t.lanes[a][i] = weights[a];
                t.lanes[a][i + 4] = 1.0f - weights[a];
            }
        return t;
    }();
    return table;
}

const DecodeLanes& decodeLanes()
{
    static const DecodeLanes table = [] {
        DecodeLanes t{};
        const auto& decode = SrgbDecodeTable();
        for (int channel = 0; channel < 3; ++channel)
            for (int code = 0; code < 256; ++code)
                t.lanes[channel][code][channel] = decode[code];
        return t;
    }();
    return table;
}
#endif

// LinearSampleAt's arithmetic at positions in 1/256 pixel, not negative.
class LightSampler {
public:
    explicit LightSampler(const Bitmap32& bitmap) : m_sampler(bitmap) {}

    const Sampler& Grid() const { return m_sampler; }
    float Weight(int64_t subpixel) const { return m_weights[subpixel & 255]; }

    LinearColor At(int64_t fx, int64_t fy) const
    {
        const auto& decode = SrgbDecodeTable();
        if (m_sampler.Interpolates(fx, fy)) {
            const float wx = Weight(fx);
            const float wy = Weight(fy);
            const uint32_t* top = m_sampler.PixelAddress(fx >> 8, fy >> 8);
            const uint32_t* bottom = top + m_sampler.RowStride(fy >> 8);
            const auto channel = [&](int shift) {
                const auto code = [shift](uint32_t color) { return (color >> shift) & 0xFF; };
                return interpolate(decode[code(top[0])], decode[code(top[1])], decode[code(bottom[0])],
                                   decode[code(bottom[1])], wx, wy);
            };
            return {channel(16), channel(8), channel(0)};
        }
        const uint32_t color = m_sampler.EdgeAt(fx, fy);
        return {decode[(color >> 16) & 0xFF], decode[(color >> 8) & 0xFF], decode[color & 0xFF]};
    }

private:
    Sampler m_sampler;
    const std::array<float, 256>& m_weights = weightFractions();
};

class LinearKernel {
public:
    LinearKernel(const Bitmap32& display, const TMeasureParams& params, bool marks)
        : m_marks(marks), m_light(display), m_params(params), m_n(params.StepCount), m_h(params.HalfWidth)
    {
    }

    // The light sums at positions first..last - 1.
    void sums(int64_t first, int64_t last, LightSums* out) const
    {
#if defined(__SSE2__)
        // As in the byte kernel: a block of neighbouring positions a stretch of the strip at a time keeps
        // their pixels in the first-level cache.
        for (int64_t start = first; start < last; start += kBlock) {
            __m128d fastSteps[kBlock];
            LightSums* fastOut[kBlock];
            int fast = 0;
            for (int64_t i = start; i < std::min(start + kBlock, last); ++i) {
                LightSums& sums = out[i - first];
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
        for (int64_t i = first; i < last; ++i) {
            const auto [stepX, stepY] = stepPoint(i);
            out[i - first] = m_h < 0 ? LightSums{} : exactPosition(stepX, stepY);
        }
#endif
    }

private:
    static constexpr int kBlock = 8;

    std::pair<float, float> stepPoint(int64_t i) const
    {
        return {StepValue(m_params.XS, m_params.XE, i, m_n), StepValue(m_params.YS, m_params.YE, i, m_n)};
    }

    bool fastPossible(float stepX, float stepY) const
    {
        return ExactInDouble(stepX, m_params.NormalX, m_h) && ExactInDouble(stepY, m_params.NormalY, m_h);
    }

    LightSums exactPosition(float stepX, float stepY) const
    {
        LightSums sums;
        for (int64_t from = -m_h; from <= m_h; from += kStretch) {
            const int64_t to = std::min(from + kStretch - 1, m_h);
            LinearColor partial;
            for (int64_t k = from; k <= to; ++k) {
                const long double offset = static_cast<long double>(k);
                const float x = static_cast<float>(stepX + offset * m_params.NormalX);
                const float y = static_cast<float>(stepY + offset * m_params.NormalY);
                int64_t fx = 0;
                int64_t fy = 0;
                if (!Sampler::ToSubpixel(x, fx) || !Sampler::ToSubpixel(y, fy) || fx < 0 || fy < 0)
                    continue;
                const LinearColor light = m_light.At(fx, fy);
                partial.r += light.r;
                partial.g += light.g;
                partial.b += light.b;
                if (m_marks)
                    sums.saturated |= saturatedChannels(light);
            }
            sums.r += partial.r;
            sums.g += partial.g;
            sums.b += partial.b;
        }
        return sums;
    }

#if defined(__SSE2__)
    // Each position's points are step + k * normal, exact in double (fastPossible) however they are reached.
    template <bool kMarks> void fastBlock(const __m128d* steps, LightSums* const* out, int count) const
    {
        const __m128d normal = _mm_set_pd(m_params.NormalY, m_params.NormalX);
        const __m128 full = _mm_set1_ps(255.0f);
        __m128d blueGreen[kBlock];
        __m128d redAlpha[kBlock];
        __m128 clipped[kBlock]; // per lane: a sample was 255
        for (int p = 0; p < count; ++p) {
            blueGreen[p] = redAlpha[p] = _mm_setzero_pd();
            clipped[p] = _mm_setzero_ps();
        }
        for (int64_t from = -m_h; from <= m_h; from += kStretch) {
            const int64_t to = std::min(from + kStretch - 1, m_h);
            const __m128d offset = _mm_mul_pd(_mm_set1_pd(static_cast<double>(from)), normal);
            for (int p = 0; p < count; ++p) {
                __m128d point = _mm_add_pd(steps[p], offset);
                __m128 partial = _mm_setzero_ps();
                __m128 clip = clipped[p];
                DecodedPixels pixels;
                for (int64_t k = from; k <= to; ++k) {
                    const __m128 light = lightLanes(point, pixels);
                    partial = _mm_add_ps(partial, light);
                    if constexpr (kMarks)
                        clip = _mm_or_ps(clip, _mm_cmpeq_ps(light, full));
                    point = _mm_add_pd(point, normal);
                }
                blueGreen[p] = _mm_add_pd(blueGreen[p], _mm_cvtps_pd(partial));
                redAlpha[p] = _mm_add_pd(redAlpha[p], _mm_cvtps_pd(_mm_movehl_ps(partial, partial)));
                clipped[p] = clip;
            }
        }
        for (int p = 0; p < count; ++p) {
            alignas(16) double lanes[4];
            _mm_store_pd(lanes, blueGreen[p]);
            _mm_store_pd(lanes + 2, redAlpha[p]);
            // Lanes 0, 1, 2: blue, green, red.
            const int clip = _mm_movemask_ps(clipped[p]);
            const auto saturated =
                static_cast<uint8_t>(((clip & 4) ? SaturatedRed : 0) | ((clip & 2) ? SaturatedGreen : 0) |
                                     ((clip & 1) ? SaturatedBlue : 0));
            *out[p] = {lanes[2], lanes[1], lanes[0], saturated};
        }
    }

    static inline __attribute__((always_inline)) __m128 decodePixel(const DecodeLanes& table,
                                                                    const uint8_t* pixel)
    {
        const __m128 blue = _mm_load_ps(table.lanes[0][pixel[0]]);
        const __m128 green = _mm_load_ps(table.lanes[1][pixel[1]]);
        const __m128 red = _mm_load_ps(table.lanes[2][pixel[2]]);
        return _mm_or_ps(_mm_or_ps(blue, green), red);
    }

    // The four pixels of the last interpolated sample, decoded. Samples one pixel apart across a strip that
    // runs along a row or a column share two of their pixels with the one before.
    struct DecodedPixels {
        const uint8_t* top = nullptr; // none yet
        const uint8_t* bottom = nullptr;
        __m128 topLeft = _mm_setzero_ps(), topRight = _mm_setzero_ps();
        __m128 bottomLeft = _mm_setzero_ps(), bottomRight = _mm_setzero_ps();
    };

    inline __attribute__((always_inline)) void decodeAround(const uint8_t* top, ptrdiff_t rowBytes,
                                                            DecodedPixels& pixels) const
    {
        const DecodeLanes& table = *m_lanes;
        const uint8_t* bottom = top + rowBytes;
        const uint8_t* last = pixels.top;
        const uint8_t* lastBottom = pixels.bottom;
        pixels.top = top;
        pixels.bottom = bottom;
        // Both rows are compared: in a compact bitmap the distance to the row below differs from row to row.
        if (top == last && bottom == lastBottom)
            return;
        // Pointers are compared only when both lie in the picture.
        const bool before = last != nullptr;
        if (before && bottom == last) {
            pixels.bottomLeft = pixels.topLeft;
            pixels.bottomRight = pixels.topRight;
            pixels.topLeft = decodePixel(table, top);
            pixels.topRight = decodePixel(table, top + 4);
        } else if (before && top == lastBottom) {
            pixels.topLeft = pixels.bottomLeft;
            pixels.topRight = pixels.bottomRight;
            pixels.bottomLeft = decodePixel(table, bottom);
            pixels.bottomRight = decodePixel(table, bottom + 4);
        } else if (before && top + 4 == last && bottom + 4 == lastBottom) {
            pixels.topRight = pixels.topLeft;
            pixels.bottomRight = pixels.bottomLeft;
            pixels.topLeft = decodePixel(table, top);
            pixels.bottomLeft = decodePixel(table, bottom);
        } else if (before && top == last + 4 && bottom == lastBottom + 4) {
            pixels.topLeft = pixels.topRight;
            pixels.bottomLeft = pixels.bottomRight;
            pixels.topRight = decodePixel(table, top + 4);
            pixels.bottomRight = decodePixel(table, bottom + 4);
        } else {
            pixels.topLeft = decodePixel(table, top);
            pixels.topRight = decodePixel(table, top + 4);
            pixels.bottomLeft = decodePixel(table, bottom);
            pixels.bottomRight = decodePixel(table, bottom + 4);
        }
    }

    // LightSampler::At in lanes (blue, green, red, 0), with the byte kernel's rounding of the position.
    inline __attribute__((always_inline)) __m128 lightLanes(__m128d point, DecodedPixels& pixels) const
    {
        const __m128i fixed = _mm_cvtps_epi32(_mm_mul_ps(_mm_cvtpd_ps(point), _mm_set1_ps(256.0f)));
        const auto both = static_cast<uint64_t>(_mm_cvtsi128_si64(fixed));
        const int64_t fx = static_cast<int32_t>(both);
        const int64_t fy = static_cast<int32_t>(both >> 32);
        if ((fx | fy) < 0)
            return _mm_setzero_ps();
        const Sampler& grid = m_light.Grid();
        if (grid.Interpolates(fx, fy)) {
            decodeAround(reinterpret_cast<const uint8_t*>(grid.PixelAddress(fx >> 8, fy >> 8)),
                         4 * grid.RowStride(fy >> 8), pixels);
            const float* weightsX = m_weightLanes->lanes[fx & 255];
            const float* weightsY = m_weightLanes->lanes[fy & 255];
            const __m128 wx = _mm_load_ps(weightsX);
            const __m128 cx = _mm_load_ps(weightsX + 4);
            const __m128 wy = _mm_load_ps(weightsY);
            const __m128 cy = _mm_load_ps(weightsY + 4);
            const __m128 upper = _mm_add_ps(_mm_mul_ps(pixels.topLeft, wx), _mm_mul_ps(pixels.topRight, cx));
            const __m128 lower =
                _mm_add_ps(_mm_mul_ps(pixels.bottomLeft, wx), _mm_mul_ps(pixels.bottomRight, cx));
            return _mm_add_ps(_mm_mul_ps(upper, wy), _mm_mul_ps(lower, cy));
        }
        const uint32_t color = grid.EdgeAt(fx, fy);
        const uint8_t bytes[4] = {static_cast<uint8_t>(color), static_cast<uint8_t>(color >> 8),
                                  static_cast<uint8_t>(color >> 16), 0};
        return decodePixel(*m_lanes, bytes);
    }

    const DecodeLanes* m_lanes = &decodeLanes();
    const WeightLanes* m_weightLanes = &weightLanes();
#endif

    bool m_marks;
    LightSampler m_light;
    const TMeasureParams& m_params;
    int64_t m_n;
    int64_t m_h;
};

} // namespace

const std::array<float, 256>& SrgbDecodeTable()
{
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i)
            t[i] = static_cast<float>(255 * SrgbDecode(i / 255.0));
        return t;
    }();
    return table;
}

LinearColor LinearSampleAt(const Bitmap32& bitmap, float x, float y)
{
    int64_t fx = 0;
    int64_t fy = 0;
    if (!Sampler::ToSubpixel(x, fx) || !Sampler::ToSubpixel(y, fy) || fx < 0 || fy < 0)
        return {};
    return LightSampler(bitmap).At(fx, fy);
}

MeasureResult ComputeLinearProfile(const Bitmap32& display, const TMeasureParams& params,
                                   const LinearProfileRequest& request)
{
    const int64_t n = params.StepCount;
    const int64_t h = params.HalfWidth;
    const int64_t d = 2 * h + 1;
    CheckProfileWork(n, d);

    const int64_t count = n >= 0 ? n + 1 : 0;
    std::vector<LightSums> sums(static_cast<size_t>(count));
    const LinearKernel kernel(display, params, request.saturation);
    ForEachPositionBatch(count, ProfileThreadCount(request.threads, count, d),
                         [&](int64_t first, int64_t last) { kernel.sums(first, last, sums.data() + first); });
    MeasureResult result;
    if (request.saturation) {
        result.saturation.resize(sums.size());
        for (size_t i = 0; i < sums.size(); ++i)
            result.saturation[i] = sums[i].saturated;
    }

    ProfileSeries& out = result.curves;
    const size_t pointCount = static_cast<size_t>(count);
    out.R.Reserve(pointCount);
    out.G.Reserve(pointCount);
    out.B.Reserve(pointCount);
    out.All.Reserve(pointCount);
    const double divisor = static_cast<double>(d);
    const double factorR = params.FactorR;
    const double factorG = params.FactorG;
    const double factorB = params.FactorB;
    for (int64_t i = 0; i < count; ++i) {
        const LightSums& s = sums[static_cast<size_t>(i)];
        const double wavelength = StepValue(params.LS, params.LE, i, n);
        out.R.AddXY(wavelength, s.r / divisor);
        out.G.AddXY(wavelength, s.g / divisor);
        out.B.AddXY(wavelength, s.b / divisor);
        out.All.AddXY(wavelength, (factorR * s.r + factorG * s.g + factorB * s.b) / divisor);
    }
    return result;
}

} // namespace fm
