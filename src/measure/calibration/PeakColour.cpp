#include "measure/calibration/PeakColour.h"

#include "measure/raster/Srgb.h"

#include <algorithm>
#include <cmath>

namespace fm {

namespace {

// Samples either side, in half widths of the peak, within which its surroundings are taken.
constexpr double kReach = 3;
constexpr double kLeastReach = 3; // samples
// The channel that carries a line rises this many times more than any other; an overexposed line's white
// core rises in all of them and tells no colour.
constexpr double kDominance = 1.6;

// The channel's light at the peak above the lowest within its reach.
double lightAbove(const std::vector<double>& channel, const Peak& peak)
{
    const double reach = std::max(kLeastReach, kReach * peak.Width / 2);
    const auto centre = static_cast<std::ptrdiff_t>(std::lround(peak.Step));
    const auto last = static_cast<std::ptrdiff_t>(channel.size()) - 1;
    const std::ptrdiff_t from = std::max<std::ptrdiff_t>(0, centre - static_cast<std::ptrdiff_t>(reach));
    const std::ptrdiff_t to = std::min(last, centre + static_cast<std::ptrdiff_t>(reach));
    if (centre < 0 || centre > last)
        return 0;
    double lowest = CodeLight(channel[static_cast<size_t>(centre)]);
    for (std::ptrdiff_t i = from; i <= to; ++i)
        lowest = std::min(lowest, CodeLight(channel[static_cast<size_t>(i)]));
    return CodeLight(channel[static_cast<size_t>(centre)]) - lowest;
}

} // namespace

std::vector<PeakColour> PeakColours(const std::vector<Peak>& peaks,
                                    const std::array<std::vector<double>, 3>& channels, size_t steps)
{
    std::vector<PeakColour> colours(peaks.size(), PeakColour::Unknown);
    for (const std::vector<double>& channel : channels)
        if (channel.size() != steps || steps == 0)
            return colours;
    const PeakColour order[] = {PeakColour::Red, PeakColour::Green, PeakColour::Blue};
    for (size_t i = 0; i < peaks.size(); ++i) {
        double most = 0, next = 0;
        PeakColour colour = PeakColour::Unknown;
        for (size_t c = 0; c < 3; ++c) {
            const double light = lightAbove(channels[c], peaks[i]);
            if (light > most) {
                next = most;
                most = light;
                colour = order[c];
            } else {
                next = std::max(next, light);
            }
        }
        if (most > kDominance * next)
            colours[i] = colour;
    }
    return colours;
}

bool ColourFits(PeakColour colour, double wavelength)
{
    switch (colour) {
    case PeakColour::Unknown:
        return true;
    case PeakColour::Blue:
        return wavelength < 510;
    case PeakColour::Green:
        return wavelength > 470 && wavelength < 600;
    case PeakColour::Red:
        // Many cameras' red channels see violet as well: 405 nm looks purple.
        return wavelength > 565 || wavelength < 420;
    }
    return true;
}

} // namespace fm
