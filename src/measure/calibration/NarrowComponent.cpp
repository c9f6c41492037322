#include "measure/calibration/NarrowComponent.h"

#include "measure/profile/SampledPosition.h"
#include "measure/raster/Srgb.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace fm {

namespace {

// A channel's peak counts when it stands this many codes above its surroundings: quantisation and JPEG
// ripples stay below.
constexpr double kClearChannelCodes = 3;
// And it holds at least this share of the light the carrying channel has at the merged top: a line's light
// in a channel is the channel's response to its colour, a few percent at least where a camera's channels
// overlap; below that lie a dark channel's compression ripples.
constexpr double kLeastShare = 0.01;
// The line's own peak is at most this share of the merged peak's width: a channel that sees the band as
// strongly as the line shows their merged width.
constexpr double kNarrower = 0.8;
// The line is sought within half the merged peak's width of its top, at least this many steps; its
// surroundings reach a width further.
constexpr double kLeastHalfWindow = 2;
// The line's own peak is placed midway between its flanks at this share of its prominence: high enough that
// the band's flank beside it hardly pulls, low enough to take in a flat, overexposed top's edges.
constexpr double kPlaceLevel = 0.85;
// A channel that shows the band as much as the line (a faint line on a bright band, or a band alone) peaks
// at the merged top, however much the clipping of the carrying channel widened that. The line's own peak
// shows apart from it: at least this many steps beyond the merged top, which the band pulled toward itself,
// on the side away from the band.
constexpr double kAwaySteps = 0.3;
// Or it is no wider than this many times the photo's sharp lines: a band seen in any channel is wider by its
// own width.
constexpr double kSharpWidths = 1.5;
// The line's own peak lies within this many nanometres of where the scale puts the line, or within half
// the merged peak's width.
constexpr double kWithinNm = 2.0;

double linearCode(double code)
{
    return SrgbDecode(std::clamp(code, 0.0, 255.0) / 255);
}

// Where a channel falls through `level` (linear light) walking from `top` in `direction`, interpolated
// between steps; NaN when it does not before `stop`.
double channelCrossing(const std::vector<double>& codes, size_t top, double level, int direction, size_t stop)
{
    for (size_t i = top; i != stop;) {
        const size_t next = direction < 0 ? i - 1 : i + 1;
        const double here = linearCode(codes[i]), there = linearCode(codes[next]);
        if (there <= level)
            return static_cast<double>(i) + direction * (here - level) / (here - there);
        i = next;
    }
    return std::nan("");
}

struct ChannelPeak {
    NarrowComponent component;
    double prominence = 0; // codes
    double light = 0;      // linear light above the surroundings, full scale 1
};

// The channel's peak inside the merged one: its highest step there, a top of its own, placed midway between
// its half-prominence crossings in linear light (a flat, overexposed top has its middle there too).
std::optional<ChannelPeak> channelPeak(const std::vector<double>& codes, double step, double width)
{
    const double last = static_cast<double>(codes.size()) - 1;
    const double half = std::max(kLeastHalfWindow, width / 2);
    const auto index = [&](double at) { return static_cast<size_t>(std::clamp(at, 0.0, last)); };
    const size_t from = index(std::ceil(step - half)), to = index(std::floor(step + half));
    const size_t outerFrom = index(std::floor(step - half - width)),
                 outerTo = index(std::ceil(step + half + width));
    if (!(from > outerFrom && to < outerTo && from <= to))
        return std::nullopt;
    const size_t top =
        static_cast<size_t>(std::max_element(codes.begin() + static_cast<std::ptrdiff_t>(from),
                                             codes.begin() + static_cast<std::ptrdiff_t>(to) + 1) -
                            codes.begin());
    // The channel must turn down on both sides: one still rising beyond is another line's flank.
    if (!(codes[from - 1] < codes[top] && codes[to + 1] < codes[top]))
        return std::nullopt;
    const double leftLowest = *std::min_element(codes.begin() + static_cast<std::ptrdiff_t>(outerFrom),
                                                codes.begin() + static_cast<std::ptrdiff_t>(top) + 1);
    const double rightLowest = *std::min_element(codes.begin() + static_cast<std::ptrdiff_t>(top),
                                                 codes.begin() + static_cast<std::ptrdiff_t>(outerTo) + 1);
    const double base = std::max(leftLowest, rightLowest);
    const double prominence = codes[top] - base;
    if (!(prominence >= kClearChannelCodes))
        return std::nullopt;
    const double light = linearCode(codes[top]) - linearCode(base);
    const auto crossings = [&](double share) {
        const double level = linearCode(base) + share * light;
        return std::pair{channelCrossing(codes, top, level, -1, outerFrom),
                         channelCrossing(codes, top, level, 1, outerTo)};
    };
    const auto [left, right] = crossings(0.5);
    const auto [upperLeft, upperRight] = crossings(kPlaceLevel);
    if (!std::isfinite(left) || !std::isfinite(right) || !std::isfinite(upperLeft) ||
        !std::isfinite(upperRight))
        return std::nullopt;
    return ChannelPeak{{0.5 * (upperLeft + upperRight), right - left}, prominence, light};
}

// The channel with the most light at the step: the one that carries the merged peak.
size_t carryingChannel(const std::array<std::vector<double>, 3>& channels, double step)
{
    const auto at =
        static_cast<size_t>(std::clamp(std::lround(step), 0L, static_cast<long>(channels[0].size()) - 1));
    size_t carrying = 0;
    for (size_t c = 1; c < 3; ++c)
        if (channels[c][at] > channels[carrying][at])
            carrying = c;
    return carrying;
}

// The fractional step of the line whose light comes from a picture point (SampledStepPoint's inverse along
// the line): its projection, corrected for the samples' bend.
double stepOfPoint(const TMeasureParams& line, const CalibrationPoint& point)
{
    const double dx = static_cast<double>(line.XE) - line.XS, dy = static_cast<double>(line.YE) - line.YS;
    const double length = std::hypot(dx, dy);
    const auto along = [&](double x, double y) { return ((x - line.XS) * dx + (y - line.YS) * dy) / length; };
    const double stepsPerPixel = line.StepCount / length;
    double step = along(point.X, point.Y) * stepsPerPixel;
    for (int i = 0; i < 3; ++i) {
        const PicturePoint at = SampledStepPoint(line, step);
        step += (along(point.X, point.Y) - along(at.X, at.Y)) * stepsPerPixel;
    }
    return step;
}

} // namespace

std::optional<NarrowComponent> FindNarrowComponent(const std::array<std::vector<double>, 3>& channels,
                                                   double step, double width, int away, double sharpWidth)
{
    const size_t steps = channels[0].size();
    if (steps < 5 || channels[1].size() != steps || channels[2].size() != steps || !(width > 0) ||
        !(step >= 0 && step <= static_cast<double>(steps - 1)))
        return std::nullopt;
    const size_t carrying = carryingChannel(channels, step);
    const double carried = linearCode(channels[carrying][static_cast<size_t>(std::lround(step))]);
    std::optional<ChannelPeak> best;
    for (size_t c = 0; c < 3; ++c) {
        if (c == carrying)
            continue;
        const std::optional<ChannelPeak> peak = channelPeak(channels[c], step, width);
        if (!peak || !(peak->light >= kLeastShare * carried) ||
            !(std::fabs(peak->component.Step - step) <= std::max(kLeastHalfWindow, width / 2)))
            continue;
        const double shift = (peak->component.Step - step) * away;
        const bool apart = shift >= kAwaySteps ||
                           (shift > -kAwaySteps && peak->component.Width <= kSharpWidths * sharpWidth);
        if (apart && peak->component.Width <= kNarrower * width &&
            (!best || peak->prominence > best->prominence))
            best = peak;
    }
    if (!best)
        return std::nullopt;
    return best->component;
}

std::optional<NarrowComponent> LineBesideBand(const std::array<std::vector<double>, 3>& channels, double step,
                                              double width, double sharpWidth, const KnownLine& line,
                                              const StepWavelength& wavelength)
{
    if (!(line.Band > 0))
        return std::nullopt;
    const double rising = wavelength(step + 0.5) - wavelength(step - 0.5);
    const int away = rising * (line.Wavelength - line.Band) > 0 ? 1 : -1;
    const std::optional<NarrowComponent> component =
        FindNarrowComponent(channels, step, width, away, sharpWidth);
    if (!component)
        return std::nullopt;
    const double own = wavelength(component->Step), perStep = std::fabs(rising);
    // Where the scale puts the line, within the merged peak.
    if (!(std::fabs(own - line.Wavelength) <= std::max(kWithinNm, 0.5 * width * perStep)))
        return std::nullopt;
    return component;
}

void PlaceLinesBesideBands(std::vector<Peak>& peaks, const LineList& lamp,
                           const std::vector<CalibrationPoint>& points, const TMeasureParams& line,
                           const StepWavelength& wavelength)
{
    for (const CalibrationPoint& point : points) {
        const bool besideBand =
            std::any_of(lamp.Lines.begin(), lamp.Lines.end(), [&](const KnownLine& known) {
                return known.Band > 0 && known.Wavelength == point.Wavelength;
            });
        if (!besideBand)
            continue;
        const double step = stepOfPoint(line, point);
        Peak* holding = nullptr;
        for (Peak& peak : peaks)
            if (!holding || std::fabs(peak.Step - step) < std::fabs(holding->Step - step))
                holding = &peak;
        if (!holding)
            continue;
        const double perStep = std::fabs(wavelength(holding->Step + 0.5) - wavelength(holding->Step - 0.5));
        if (!(std::fabs(holding->Step - step) <= std::max(1.0, 0.5 * holding->Width / perStep)))
            continue;
        holding->Step = step;
        holding->Wavelength = wavelength(step);
        holding->Sample = static_cast<size_t>(std::lround(std::max(step, 0.0)));
    }
}

} // namespace fm
