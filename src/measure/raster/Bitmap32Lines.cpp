#include "measure/raster/Bitmap32.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// Antialiased lines in the manner of Wu: the endpoints are taken to 1/256 pixel, the line is walked one pixel
// at a time along its major axis, and each column (row, for steep lines) shares its coverage between the two
// pixels that straddle the ideal line. A column's coverage is the part of the pixel's extent along the major
// axis that the segment spans, so the end pixels get their fraction and nothing lies beyond the end point.
//
// The minor coordinate of every column is the exact rational value of the line there, rounded to 1/256, and
// the walk starts at the first visible column with that exact value: what a line puts into a pixel depends
// only on the line, never on the bitmap's size or on how much of the line was clipped away.

namespace fm {
namespace {

__extension__ typedef __int128 Int128;

// Endpoints up to this far from the origin are converted to 24.8 fixed point as they are.
constexpr double kFixedLimit = 8388607.0;
// Farther segments are first cut to the bitmap grown by this margin; the cut ends then lie so far outside
// that their end columns touch no pixel of the bitmap.
constexpr long double kClipMargin = 3;

struct FixedSegment {
    int64_t x1, y1, x2, y2;
};

int64_t FloorDiv(Int128 numerator, int64_t denominator)
{
    Int128 quotient = numerator / denominator;
    if (numerator % denominator != 0 && (numerator < 0) != (denominator < 0))
        --quotient;
    return static_cast<int64_t>(quotient);
}

// c' = (c * (256 - cover) + target * cover) / 256 for all four bytes, two at a time: never beyond the target,
// never away from it, and exactly the target at full cover.
inline uint32_t Blend(uint32_t pixel, uint32_t color, uint32_t cover)
{
    const uint32_t keep = 256 - cover;
    const uint32_t blueRed =
        (((pixel & 0x00FF00FFu) * keep + (color & 0x00FF00FFu) * cover) >> 8) & 0x00FF00FFu;
    const uint32_t greenAlpha =
        (((pixel >> 8) & 0x00FF00FFu) * keep + ((color >> 8) & 0x00FF00FFu) * cover) & 0xFF00FF00u;
    return blueRed | greenAlpha;
}

// Walks a line along its major axis from (a, minorA) to (b, minorB), a < b, all in 1/256 pixel. For a steep
// line the major axis is y.
template <bool Steep, typename Record>
void Rasterize(uint32_t* bits, int width, int height, int64_t a, int64_t minorA, int64_t b, int64_t minorB,
               uint32_t color, Record&& record)
{
    const int64_t majorSize = Steep ? height : width;
    const int64_t minorSize = Steep ? width : height;
    // Pixel i spans [256 i - 128, 256 i + 128) along the major axis.
    const int64_t first = std::max<int64_t>((a + 128) >> 8, 0);
    const int64_t last = std::min<int64_t>((b + 127) >> 8, majorSize - 1);
    if (first > last)
        return;

    const int64_t run = b - a;
    const int64_t rise = minorB - minorA;
    // minor(i) = round(minorA + (256 i - a) * rise / run), kept as quotient and remainder.
    const Int128 numerator =
        static_cast<Int128>(minorA) * run + static_cast<Int128>(first * 256 - a) * rise + run / 2;
    int64_t minor = FloorDiv(numerator, run);
    int64_t remainder = static_cast<int64_t>(numerator - static_cast<Int128>(minor) * run);
    const int64_t stepQuotient = FloorDiv(static_cast<Int128>(rise) * 256, run);
    const int64_t stepRemainder = rise * 256 - stepQuotient * run;

    // Blends one pixel; true when that changed it.
    auto plot = [&](int64_t major, int64_t minorPixel, uint32_t cover) {
        if (cover == 0 || minorPixel < 0 || minorPixel >= minorSize)
            return false;
        uint32_t& pixel = Steep ? bits[major * width + minorPixel] : bits[minorPixel * width + major];
        const uint32_t before = pixel;
        pixel = Blend(pixel, color, cover);
        return pixel != before;
    };
    auto note = [&](int64_t major, int64_t minorPixel) {
        if constexpr (Steep)
            record(static_cast<uint32_t>(minorPixel), static_cast<uint32_t>(major));
        else
            record(static_cast<uint32_t>(major), static_cast<uint32_t>(minorPixel));
    };

    constexpr int64_t ahead = 8;
    for (int64_t i = first; i <= last; ++i) {
        // A steep line moves a row per step; fetching a few rows ahead keeps several misses in flight.
        if constexpr (Steep) {
            if (i + ahead <= last) {
                const int64_t column =
                    std::clamp<int64_t>((minor + ahead * stepQuotient) >> 8, 0, minorSize - 1);
                __builtin_prefetch(bits + (i + ahead) * width + column, 1);
            }
        }
        const int64_t low = i * 256 - 128;
        const auto cover = static_cast<uint32_t>(std::min(b, low + 256) - std::max(a, low));
        const int64_t pixel = minor >> 8;
        const auto fraction = static_cast<uint32_t>(minor & 255);
        if (plot(i, pixel, (cover * (256 - fraction)) >> 8))
            note(i, pixel);
        if (plot(i, pixel + 1, (cover * fraction) >> 8))
            note(i, pixel + 1);

        minor += stepQuotient;
        remainder += stepRemainder;
        if (remainder >= run) {
            remainder -= run;
            ++minor;
        }
    }
}

int64_t ToFixed(long double value)
{
    return static_cast<int64_t>(std::nearbyint(value * 256));
}

// The point where the line crosses the boundary plane `coordinate` (x when alongX) = `plane`. The other
// coordinate is computed from the endpoint nearer to the plane, where long double loses the least.
void PointOnPlane(const long double p[2][2], bool alongX, long double plane, long double& x, long double& y)
{
    const int axis = alongX ? 0 : 1;
    const int other = 1 - axis;
    const int anchor = std::fabs(p[0][axis] - plane) <= std::fabs(p[1][axis] - plane) ? 0 : 1;
    const long double along = p[1][axis] - p[0][axis];
    const long double across = p[1][other] - p[0][other];
    const long double value = p[anchor][other] + (plane - p[anchor][axis]) / along * across;
    (alongX ? x : y) = plane;
    (alongX ? y : x) = value;
}

// Cuts the segment to the bitmap grown by kClipMargin (Liang-Barsky) and converts the cut ends to fixed
// point. Returns false when nothing of it lies inside.
bool ClipFar(float x1, float y1, float x2, float y2, int width, int height, FixedSegment& out)
{
    const long double p[2][2] = {{x1, y1}, {x2, y2}};
    const long double low[2] = {-kClipMargin, -kClipMargin};
    const long double high[2] = {width - 1 + kClipMargin, height - 1 + kClipMargin};
    long double enter = 0, leave = 1;
    int enterAxis = -1, leaveAxis = -1;
    long double enterPlane = 0, leavePlane = 0;
    for (int axis = 0; axis < 2; ++axis) {
        const long double delta = p[1][axis] - p[0][axis];
        if (delta == 0) {
            if (p[0][axis] < low[axis] || p[0][axis] > high[axis])
                return false;
            continue;
        }
        long double tLow = (low[axis] - p[0][axis]) / delta;
        long double tHigh = (high[axis] - p[0][axis]) / delta;
        long double planeIn = low[axis], planeOut = high[axis];
        if (delta < 0) {
            std::swap(tLow, tHigh);
            std::swap(planeIn, planeOut);
        }
        if (tLow > enter) {
            enter = tLow;
            enterAxis = axis;
            enterPlane = planeIn;
        }
        if (tHigh < leave) {
            leave = tHigh;
            leaveAxis = axis;
            leavePlane = planeOut;
        }
    }
    if (enter > leave)
        return false;

    long double x[2] = {p[0][0], p[1][0]};
    long double y[2] = {p[0][1], p[1][1]};
    if (enterAxis >= 0)
        PointOnPlane(p, enterAxis == 0, enterPlane, x[0], y[0]);
    if (leaveAxis >= 0)
        PointOnPlane(p, leaveAxis == 0, leavePlane, x[1], y[1]);
    // Rounding may leave a computed coordinate a hair outside; nothing may leave the fixed-point range.
    for (int i = 0; i < 2; ++i) {
        x[i] = std::clamp(x[i], low[0] - 1, high[0] + 1);
        y[i] = std::clamp(y[i], low[1] - 1, high[1] + 1);
    }
    out = {ToFixed(x[0]), ToFixed(y[0]), ToFixed(x[1]), ToFixed(y[1])};
    return true;
}

template <typename Record>
void rasterize(uint32_t* bits, int width, int height, const FixedSegment& s, uint32_t color, Record&& record)
{
    const int64_t dx = s.x2 - s.x1;
    const int64_t dy = s.y2 - s.y1;
    if (std::llabs(dx) >= std::llabs(dy)) {
        if (dx > 0)
            Rasterize<false>(bits, width, height, s.x1, s.y1, s.x2, s.y2, color, record);
        else
            Rasterize<false>(bits, width, height, s.x2, s.y2, s.x1, s.y1, color, record);
    } else {
        if (dy > 0)
            Rasterize<true>(bits, width, height, s.y1, s.x1, s.y2, s.x2, color, record);
        else
            Rasterize<true>(bits, width, height, s.y2, s.x2, s.y1, s.x1, color, record);
    }
}

} // namespace

void Bitmap32::LineBetween(float x1, float y1, float x2, float y2, uint32_t color, Damage* touched)
{
    if (Empty() || m_spans)
        return;
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
        return;

    FixedSegment s;
    const auto fits = [](float v) { return std::fabs(v) <= kFixedLimit; };
    if (fits(x1) && fits(y1) && fits(x2) && fits(y2))
        s = {ToFixed(x1), ToFixed(y1), ToFixed(x2), ToFixed(y2)};
    else if (!ClipFar(x1, y1, x2, y2, m_width, m_height, s))
        return;

    const int64_t dx = s.x2 - s.x1;
    const int64_t dy = s.y2 - s.y1;
    if (dx == 0 && dy == 0)
        return;
    detach();
    if (touched)
        rasterize(m_bits, m_width, m_height, s, color,
                  [touched](uint32_t x, uint32_t y) { touched->Add(x, y); });
    else
        rasterize(m_bits, m_width, m_height, s, color, [](uint32_t, uint32_t) {});
}

} // namespace fm
