#include "measure/calibration/DipDepths.h"

#include "measure/raster/Srgb.h"

#include <algorithm>
#include <cmath>

namespace fm {

namespace {

// Below this share of the brightest continuum a dip's depth counts less, as noise's share of the light grows
// (shot noise: with the square root of the light).
constexpr double kBrightContinuum = 0.4;

double linearOf(double value, double encodedFullScale)
{
    return encodedFullScale > 0 ? encodedFullScale * SrgbDecode(std::max(value, 0.0) / encodedFullScale)
                                : value;
}

} // namespace

std::vector<double> ChannelLight(const std::array<std::vector<double>, 3>& channels, size_t steps)
{
    for (const std::vector<double>& channel : channels)
        if (channel.size() != steps || steps == 0)
            return {};
    std::vector<double> light(steps, 0);
    for (const std::vector<double>& channel : channels)
        for (size_t i = 0; i < steps; ++i)
            light[i] += SrgbDecode(std::clamp(channel[i], 0.0, 255.0) / 255);
    return light;
}

std::vector<double> DipDepths(const std::vector<double>& curve, const std::vector<Peak>& dips,
                              double encodedFullScale)
{
    double brightest = 0;
    for (double value : curve)
        brightest = std::max(brightest, linearOf(value, encodedFullScale));
    std::vector<double> depths;
    for (const Peak& dip : dips) {
        const double bottom = linearOf(dip.Height, encodedFullScale);
        const double continuum = linearOf(dip.Height + dip.Prominence, encodedFullScale);
        if (!(continuum > 0 && brightest > 0)) {
            depths.push_back(0);
            continue;
        }
        const double visible = std::min(1.0, std::sqrt(continuum / (kBrightContinuum * brightest)));
        depths.push_back(std::max(0.0, 1 - bottom / continuum) * visible);
    }
    return depths;
}

} // namespace fm
