#include "measure/calibration/DispersionModel.h"

#include "measure/calibration/LeastSquares.h"

#include <cmath>
#include <limits>

namespace fm {

namespace {

// The prior (see FitDispersionModel). Its weight against the points is set by how far a point may be off.
constexpr long double kIncidenceSpread = 0.3; // of sin θi around 0
constexpr long double kSpacing = 1000;        // nm, d / m of a 1000 lines per mm grating
constexpr long double kSpacingSpread = 0.5;   // of its logarithm: 600 to 1650 lines per mm
constexpr long double kPointError = 0.05;     // nm
// Focal lengths from a tenth of the points' half span to ten thousand times it, on a grid in ln G that
// golden sections then narrow around the best.
constexpr long double kLeastLog = -9.2, kMostLog = 2.3;
constexpr int kGrid = 24;
constexpr int kSections = 30;
// From this many places on, the points also place the lens axis: within the line's half length of its
// middle, a quarter of the line's length the prior's spread.
constexpr size_t kAxisPlaces = 5;
constexpr int kAxisGrid = 17;
constexpr long double kAxisSpread = 0.5; // of the line's half length
// A steady scale that misses its points by this much where a turning one fits them better is no fit (nm,
// RMS): the points ask for a turn.
constexpr long double kTurningMiss = 1;

struct Columns {
    long double c2, c3;
};

Columns columns(long double t, long double axis, long double g)
{
    const long double x = t - axis, s = g * x, r = std::sqrt(1 + s * s);
    return {-x * x / (r * (1 + r)), x / r};
}

struct Trial {
    DispersionModel model;
    long double misfit = std::numeric_limits<long double>::infinity(); // of the points alone
    long double cost = std::numeric_limits<long double>::infinity();   // with the prior; infinite if it turns
};

struct Points {
    const std::vector<double>& t;
    const std::vector<double>& wavelengths;
    const std::vector<long double>& weights;
};

// Rise of a straight line through the outermost points: the scale before the first fit.
long double roughRise(const Points& points)
{
    size_t low = 0, high = 0;
    for (size_t i = 0; i < points.t.size(); ++i) {
        if (points.t[i] < points.t[low])
            low = i;
        if (points.t[i] > points.t[high])
            high = i;
    }
    const long double span = points.t[high] - points.t[low];
    return span > 0 ? (points.wavelengths[high] - points.wavelengths[low]) / span : 0;
}

// A, P and Q for one lens: the points, and sin θi = (G² Base − Bend) / (G² B) near 0 as one more row whose
// spread follows B of the pass before.
DispersionModel solveLinear(const Points& points, long double axis, long double g)
{
    DispersionModel model;
    model.Axis = static_cast<double>(axis);
    model.G = static_cast<double>(g);
    long double bend = 0, rise = roughRise(points);
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<std::vector<long double>> a;
        std::vector<long double> b;
        for (size_t i = 0; i < points.t.size(); ++i) {
            const long double root = std::sqrt(points.weights[i]) / kPointError;
            const Columns c = columns(points.t[i], axis, g);
            a.push_back({root, root * c.c2, root * c.c3});
            b.push_back(root * points.wavelengths[i]);
        }
        const long double spread = kIncidenceSpread * std::sqrt(bend * bend + rise * rise * g * g);
        if (spread > 0) {
            a.push_back({g * g / spread, -1 / spread, 0});
            b.push_back(0);
        }
        const std::vector<long double> c = SolveLeastSquares(a, b);
        model.Base = static_cast<double>(c[0]);
        bend = c[1];
        rise = c[2];
    }
    model.Bend = static_cast<double>(bend);
    model.Rise = static_cast<double>(rise);
    return model;
}

Trial trial(const Points& points, const DispersionFrame& frame, long double axis, long double logG)
{
    Trial result;
    result.model = solveLinear(points, axis, std::exp(logG));
    long double misfit = 0;
    for (size_t i = 0; i < points.t.size(); ++i) {
        const long double miss = (result.model.Wavelength(points.t[i]) - points.wavelengths[i]) / kPointError;
        misfit += points.weights[i] * miss * miss;
    }
    if (!std::isfinite(static_cast<double>(misfit)))
        return result;
    result.misfit = misfit;
    long double where = 0;
    if (!DispersionSteady(result.model, frame.From, frame.To, where))
        return result;
    const long double sine = result.model.IncidenceSine() / kIncidenceSpread;
    const long double spacing =
        (std::log(static_cast<long double>(result.model.Spacing())) - std::log(kSpacing)) / kSpacingSpread;
    const long double off = (axis - frame.Axis) / (kAxisSpread * (frame.To - frame.From) / 2);
    const long double cost = misfit + sine * sine + spacing * spacing + off * off;
    if (std::isfinite(static_cast<double>(cost)))
        result.cost = cost;
    return result;
}

bool better(const Trial& a, const Trial& b)
{
    return a.cost < b.cost || (a.cost == b.cost && a.misfit < b.misfit);
}

// The best of `evaluate` over [low, high]: the best of a grid, then golden sections between its neighbours.
template <typename Evaluate>
Trial minimise(long double low, long double high, int grid, const Evaluate& evaluate)
{
    const long double step = (high - low) / (grid - 1);
    Trial best;
    long double bestX = low;
    for (int i = 0; i < grid; ++i) {
        const long double x = low + step * i;
        const Trial candidate = evaluate(x);
        if (better(candidate, best)) {
            best = candidate;
            bestX = x;
        }
    }
    const long double golden = (std::sqrt(5.0L) - 1) / 2;
    long double from = bestX - step, to = bestX + step;
    long double x1 = to - golden * (to - from), x2 = from + golden * (to - from);
    Trial f1 = evaluate(x1), f2 = evaluate(x2);
    for (int i = 0; i < kSections; ++i) {
        if (better(f1, f2)) {
            to = x2;
            x2 = x1;
            f2 = f1;
            x1 = to - golden * (to - from);
            f1 = evaluate(x1);
        } else {
            from = x1;
            x1 = x2;
            f1 = f2;
            x2 = from + golden * (to - from);
            f2 = evaluate(x2);
        }
    }
    for (const Trial* candidate : {&f1, &f2})
        if (better(*candidate, best))
            best = *candidate;
    return best;
}

Trial searchLens(const Points& points, const DispersionFrame& frame, long double axis)
{
    return minimise(kLeastLog, kMostLog, kGrid,
                    [&](long double logG) { return trial(points, frame, axis, logG); });
}

Trial search(const Points& points, const DispersionFrame& frame)
{
    if (points.t.size() < kAxisPlaces)
        return searchLens(points, frame, frame.Axis);
    const long double reach = (frame.To - frame.From) / 2;
    return minimise(frame.Axis - reach, frame.Axis + reach, kAxisGrid,
                    [&](long double axis) { return searchLens(points, frame, axis); });
}

} // namespace

long double DispersionModel::Wavelength(long double t) const
{
    const Columns c = columns(t, Axis, G);
    return Base + Bend * c.c2 + Rise * c.c3;
}

long double DispersionModel::Slope(long double t) const
{
    const long double x = t - Axis, s = G * x, r2 = 1 + s * s;
    return (Rise - Bend * x) / (r2 * std::sqrt(r2));
}

double DispersionModel::IncidenceSine() const
{
    const long double g2 = static_cast<long double>(G) * G;
    const long double b =
        std::sqrt(static_cast<long double>(Bend) * Bend + static_cast<long double>(Rise) * Rise * g2);
    return b > 0 ? static_cast<double>((g2 * Base - Bend) / b) : 0;
}

double DispersionModel::Spacing() const
{
    const long double g2 = static_cast<long double>(G) * G;
    return static_cast<double>(
        std::sqrt(static_cast<long double>(Bend) * Bend + static_cast<long double>(Rise) * Rise * g2) / g2);
}

DispersionModel FitDispersionModel(const std::vector<double>& t, const std::vector<double>& wavelengths,
                                   const std::vector<long double>& weights, const DispersionFrame& frame)
{
    const Points points{t, wavelengths, weights};
    const Trial steady = search(points, frame);
    // Points that only a turning scale can follow (wavelengths out of order) are not smoothed over by a
    // steady one that misses them by nanometres: the caller says where the scale turns.
    Trial closest;
    const long double step = (kMostLog - kLeastLog) / (kGrid - 1);
    for (int i = 0; i < kGrid; ++i) {
        const Trial candidate = trial(points, frame, frame.Axis, kLeastLog + step * i);
        if (candidate.misfit < closest.misfit)
            closest = candidate;
    }
    long double where = 0;
    const bool closestTurns = !DispersionSteady(closest.model, frame.From, frame.To, where);
    long double weight = 0;
    for (long double w : weights)
        weight += w;
    const auto rms = [&](const Trial& fit) { return std::sqrt(fit.misfit / weight) * kPointError; };
    if (closestTurns && rms(steady) > kTurningMiss && rms(closest) < rms(steady))
        return closest.model;
    return steady.model;
}

bool DispersionSteady(const DispersionModel& model, long double from, long double to, long double& where)
{
    // The slope's numerator is linear in t: one root at most.
    if (model.Bend != 0) {
        const long double turn = model.Axis + static_cast<long double>(model.Rise) / model.Bend;
        if (turn > from && turn < to) {
            where = turn;
            return false;
        }
    }
    const long double atFrom = model.Slope(from), atTo = model.Slope(to);
    if (atFrom != 0 && atTo != 0 && (atFrom > 0) == (atTo > 0))
        return true;
    where = atFrom != 0 ? to : from;
    return false;
}

} // namespace fm
