#include "measure/SampledPosition.h"

#include "measure/Profile.h"

#include <algorithm>
#include <cmath>

namespace fm {

namespace {

// The position a sampled coordinate effectively shows: SampleAt gives the pixel at its 1/256 position the
// weight InterpolationWeights[255 - fraction] / 256 and the next one the rest.
double sampledCoordinate(long double coordinate)
{
    const long double subpixel =
        std::nearbyint(static_cast<long double>(static_cast<float>(coordinate)) * 256);
    const long double pixel = std::floor(subpixel / 256);
    const int fraction = static_cast<int>(subpixel - pixel * 256);
    return static_cast<double>(pixel) +
           (256 - InterpolationWeights()[static_cast<size_t>(255 - fraction)]) / 256.0;
}

} // namespace

PicturePoint SampledWholeStepPoint(const TMeasureParams& line, int64_t step)
{
    const int64_t n = line.StepCount;
    const float x = StepValue(line.XS, line.XE, step, n);
    const float y = StepValue(line.YS, line.YE, step, n);
    const int64_t h = std::max<int64_t>(line.HalfWidth, 0);
    double sumX = 0, sumY = 0;
    for (int64_t k = -h; k <= h; ++k) {
        sumX += sampledCoordinate(x + static_cast<long double>(k) * line.NormalX);
        sumY += sampledCoordinate(y + static_cast<long double>(k) * line.NormalY);
    }
    const double count = static_cast<double>(2 * h + 1);
    return {sumX / count, sumY / count};
}

PicturePoint StepPoint(const TMeasureParams& line, double step)
{
    const long double f = static_cast<long double>(step) / line.StepCount;
    return {static_cast<double>(line.XS + f * (static_cast<long double>(line.XE) - line.XS)),
            static_cast<double>(line.YS + f * (static_cast<long double>(line.YE) - line.YS))};
}

PicturePoint SampledStepPoint(const TMeasureParams& line, double step)
{
    const int64_t n = std::max<int64_t>(line.StepCount, 1);
    const double clamped = std::clamp(std::floor(step), 0.0, static_cast<double>(n - 1));
    const auto i = static_cast<int64_t>(std::isfinite(clamped) ? clamped : 0);
    const double f = step - static_cast<double>(i); // beyond the ends: carried on along the last stretch
    const PicturePoint a = SampledWholeStepPoint(line, i);
    const PicturePoint b = SampledWholeStepPoint(line, i + 1);
    return {a.X + (b.X - a.X) * f, a.Y + (b.Y - a.Y) * f};
}

} // namespace fm
