#include "measure/Saturation.h"

#include "measure/Profile.h"

#include <algorithm>

namespace fm {

SaturationMarks ComputeSaturation(const Bitmap32& display, const TMeasureParams& params)
{
    const int64_t n = params.StepCount;
    const int64_t h = params.HalfWidth;
    const int64_t d = 2 * h + 1;
    if (n < 0 || n > kMaxProfileSteps || (d > 0 && (n + 1) * d > kMaxProfileSamples))
        return {};

    SaturationMarks marks(static_cast<size_t>(n + 1), 0);
    const long double steps = static_cast<long double>(n);
    for (int64_t i = 0; i <= n; ++i) {
        // The same arithmetic as the profile, so that every sample lands on the same 1/256 pixel.
        const long double before = static_cast<long double>(n - i);
        const long double after = static_cast<long double>(i);
        const float stepX = static_cast<float>((before * params.XS + after * params.XE) / steps);
        const float stepY = static_cast<float>((before * params.YS + after * params.YE) / steps);
        uint8_t mark = 0;
        for (int64_t k = -h; k <= h && mark != (SaturatedRed | SaturatedGreen | SaturatedBlue); ++k) {
            const long double offset = static_cast<long double>(k);
            const float x = static_cast<float>(stepX + offset * params.NormalX);
            const float y = static_cast<float>(stepY + offset * params.NormalY);
            const uint32_t color = SampleAt(display, x, y);
            if (((color >> 16) & 0xFF) == 0xFF)
                mark |= SaturatedRed;
            if (((color >> 8) & 0xFF) == 0xFF)
                mark |= SaturatedGreen;
            if ((color & 0xFF) == 0xFF)
                mark |= SaturatedBlue;
        }
        marks[static_cast<size_t>(i)] = mark;
    }
    return marks;
}

std::vector<WavelengthRange> SaturatedRanges(const Series& curve, const SaturationMarks& marks)
{
    std::vector<WavelengthRange> ranges;
    const int count = std::min(curve.Count(), static_cast<int>(std::min<size_t>(marks.size(), INT32_MAX)));
    const auto edgeBefore = [&](int i) {
        return i > 0 ? (curve.XValue(i - 1) + curve.XValue(i)) / 2 : curve.XValue(i);
    };
    const auto edgeAfter = [&](int i) {
        return i + 1 < curve.Count() ? (curve.XValue(i) + curve.XValue(i + 1)) / 2 : curve.XValue(i);
    };
    for (int i = 0; i < count;) {
        if (marks[static_cast<size_t>(i)] == 0) {
            ++i;
            continue;
        }
        const int first = i;
        while (i < count && marks[static_cast<size_t>(i)] != 0)
            ++i;
        // Wavelengths may fall along the line: the run's range is between its outer edges either way.
        const double a = edgeBefore(first);
        const double b = edgeAfter(i - 1);
        ranges.push_back({std::min(a, b), std::max(a, b)});
    }
    return ranges;
}

} // namespace fm
