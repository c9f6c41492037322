#include "cli/Resample.h"

#include "common/UserError.h"
#include "export/ProfileCsv.h"

#include <algorithm>
#include <cmath>

namespace fm {

namespace {

// Where a grid wavelength falls among the profile points: the value is
// (1 - weight) * y[lower] + weight * y[upper].
struct Bracket {
    size_t lower = 0;
    size_t upper = 0;
    long double weight = 0;
};

std::vector<Bracket> bracketsFor(const Series& positions, const std::vector<double>& grid)
{
    // Wavelengths rise or fall monotonically along the line; search them in ascending order.
    const size_t count = positions.Points().size();
    const bool falling = positions.XValue(0) > positions.XValue(static_cast<int>(count - 1));
    const auto indexAt = [&](size_t ascending) { return falling ? count - 1 - ascending : ascending; };
    const auto xAt = [&](size_t ascending) { return positions.Points()[indexAt(ascending)].x; };

    std::vector<Bracket> brackets;
    brackets.reserve(grid.size());
    size_t next = 0; // the first ascending position whose wavelength is not below the grid point
    for (const double wavelength : grid) {
        while (next < count && xAt(next) < wavelength)
            ++next;
        Bracket bracket;
        if (next >= count) {
            bracket.lower = bracket.upper = indexAt(count - 1);
        } else if (xAt(next) == wavelength || next == 0) {
            bracket.lower = bracket.upper = indexAt(next);
        } else {
            const long double x0 = xAt(next - 1);
            const long double x1 = xAt(next);
            bracket.lower = indexAt(next - 1);
            bracket.upper = indexAt(next);
            bracket.weight = (wavelength - x0) / (x1 - x0);
        }
        brackets.push_back(bracket);
    }
    return brackets;
}

Series resample(const Series& curve, size_t positionCount, const std::vector<double>& grid,
                const std::vector<Bracket>& brackets)
{
    Series out;
    if (curve.Points().size() != positionCount)
        return out;
    out.Reserve(grid.size());
    for (size_t k = 0; k < grid.size(); ++k) {
        const Bracket& b = brackets[k];
        const long double y0 = curve.Points()[b.lower].y;
        const long double y1 = curve.Points()[b.upper].y;
        out.AddXY(grid[k], b.lower == b.upper ? curve.Points()[b.lower].y
                                              : static_cast<double>(y0 + b.weight * (y1 - y0)));
    }
    return out;
}

} // namespace

std::vector<double> WavelengthGrid(double first, double last, double step)
{
    const double from = std::min(first, last);
    const double to = std::max(first, last);
    if (!std::isfinite(from) || !std::isfinite(to) || !(from < to))
        throw UserError(
            "Neu abtasten geht nur mit zwei verschiedenen Wellenlängen an den Enden der Messlinie "
            "(hier " +
            FormatCsvNumber(first) + " und " + FormatCsvNumber(last) + ")");
    const long double span = static_cast<long double>(to) - from;
    const long double steps = std::floor(span / step + 1e-6L);
    if (steps + 1 > kMaxResamplePoints)
        throw UserError("Die Schrittweite " + FormatCsvNumber(step) + " ergäbe mehr als " +
                        std::to_string(kMaxResamplePoints) + " Rasterpunkte zwischen " +
                        FormatCsvNumber(from) + " und " + FormatCsvNumber(to));
    std::vector<double> grid;
    grid.reserve(static_cast<size_t>(steps) + 1);
    for (int64_t k = 0; k <= static_cast<int64_t>(steps); ++k)
        grid.push_back(std::min(static_cast<double>(from + k * static_cast<long double>(step)), to));
    return grid;
}

ResampledProfile ResampleProfile(const ProfileSeries& profile, const SaturationMarks& saturation, double step)
{
    ResampledProfile result;
    const Series& positions = profile.All;
    if (positions.Count() == 0)
        return result;
    const std::vector<double> grid =
        WavelengthGrid(positions.XValue(0), positions.XValue(positions.Count() - 1), step);
    const std::vector<Bracket> brackets = bracketsFor(positions, grid);
    const size_t count = positions.Points().size();
    result.profile.R = resample(profile.R, count, grid, brackets);
    result.profile.G = resample(profile.G, count, grid, brackets);
    result.profile.B = resample(profile.B, count, grid, brackets);
    result.profile.All = resample(profile.All, count, grid, brackets);
    if (!saturation.empty()) {
        result.saturation.reserve(grid.size());
        for (const Bracket& b : brackets) {
            const auto mark = [&](size_t i) { return i < saturation.size() ? saturation[i] : uint8_t{0}; };
            const bool upperCounts = b.lower != b.upper && b.weight != 0;
            const bool lowerCounts = b.lower == b.upper || b.weight != 1;
            result.saturation.push_back(
                static_cast<uint8_t>((lowerCounts ? mark(b.lower) : 0) | (upperCounts ? mark(b.upper) : 0)));
        }
    }
    return result;
}

} // namespace fm
