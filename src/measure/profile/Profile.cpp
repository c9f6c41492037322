#include "measure/profile/Profile.h"

#include "common/UserError.h"
#include "measure/profile/ProfileThreads.h"
#include "measure/profile/Sampler.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace fm {

namespace {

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
        return 2 * m_h + 1 <= kExactSumSamples && ExactInDouble(stepX, m_params.NormalX, m_h) &&
               ExactInDouble(stepY, m_params.NormalY, m_h);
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
        if (m_sampler.Interpolates(fx, fy)) {
            const auto& weights = m_weights->lanes;
            const ptrdiff_t stride = m_sampler.RowStride(fy >> 8);
            const uint32_t* top = m_sampler.PixelAddress(fx >> 8, fy >> 8);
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
        const uint32_t color = m_sampler.EdgeAt(fx, fy);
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
            const uint32_t color = m_sampler.At(x, y);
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

void computeSums(const ProfileKernel& kernel, int64_t count, int threads, std::vector<ChannelSums>& sums)
{
    sums.resize(static_cast<size_t>(count));
    ForEachPositionBatch(count, threads,
                         [&](int64_t first, int64_t last) { kernel.sums(first, last, sums.data() + first); });
}

} // namespace

void CheckProfileWork(int64_t steps, int64_t samplesAcross)
{
    if (steps > kMaxProfileSteps)
        throw UserError("Die Messung wäre zu groß: höchstens " + std::to_string(kMaxProfileSteps) +
                        " Schritte entlang der Messlinie sind möglich.");
    // A negative strip width means no samples at all.
    if (samplesAcross > 0 && (steps + 1) * samplesAcross > kMaxProfileSamples)
        throw UserError("Die Messung wäre zu groß: höchstens " + std::to_string(kMaxProfileSamples) +
                        " Abtastpunkte (Schritte × Streifenbreite) sind möglich.");
}

const std::array<uint8_t, 256>& InterpolationWeights()
{
    return kInterpolationWeights;
}

uint32_t SampleAt(const Bitmap32& bitmap, float x, float y)
{
    return Sampler(bitmap).At(x, y);
}

MeasureResult ComputeProfile(const Bitmap32& display, const TMeasureParams& params,
                             const ProfileRequest& request)
{
    const int64_t n = params.StepCount;
    const int64_t h = params.HalfWidth;
    const int64_t d = 2 * h + 1;
    CheckProfileWork(n, d);

    const int64_t count = n >= 0 ? n + 1 : 0;
    const int threads = ProfileThreadCount(request.threads, count, d);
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
