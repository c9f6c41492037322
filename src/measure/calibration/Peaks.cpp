#include "measure/calibration/Peaks.h"

#include "measure/calibration/LeastSquares.h"
#include "measure/raster/Srgb.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace fm {

namespace {

constexpr double kFwhmPerSigma = 2.3548200450309493;
// A joint fit of overlapping peaks counts when its residuals stay below this fraction of the lowest peak.
constexpr double kDeblendMisfit = 0.01;
// Samples either side within which a peak's prominence is taken: a few widths of a broad line.
constexpr size_t kProminenceReach = 25;
// Samples either side over which the continuum above dips is taken: wider than a broad dip.
constexpr size_t kContinuumReach = 20;

// Per sample: the lowest value between it and the nearest strictly higher sample in the direction walked
// (or the end of the curve), itself included. One pass with a stack of falling values, each holding the
// lowest value since the entry below it.
template <typename Index>
void basesAlong(const std::vector<double>& s, Index first, Index stop, int direction,
                std::vector<double>& base)
{
    struct Entry {
        double value, lowestSince;
    };
    std::vector<Entry> stack;
    stack.reserve(64);
    for (Index i = first; i != stop; i += direction) {
        double lowest = s[static_cast<size_t>(i)];
        while (!stack.empty() && stack.back().value <= s[static_cast<size_t>(i)]) {
            lowest = std::min(lowest, stack.back().lowestSince);
            stack.pop_back();
        }
        base[static_cast<size_t>(i)] = lowest;
        stack.push_back({s[static_cast<size_t>(i)], lowest});
    }
}

// The same within kProminenceReach samples of a peak: its prominence over its own surroundings, which decides
// whether it stands out of the noise (over a long wander of the background, noise alone builds prominence).
double baseToward(const std::vector<double>& s, size_t p, int direction)
{
    double lowest = s[p];
    for (size_t k = 1; k <= kProminenceReach; ++k) {
        if (direction < 0 ? k > p : p + k >= s.size())
            break;
        const double value = s[direction < 0 ? p - k : p + k];
        if (value > s[p])
            break;
        lowest = std::min(lowest, value);
    }
    return lowest;
}

// Offset of the vertex of the parabola through (-1, a), (0, b), (1, c) from the middle sample.
double vertexOffset(double a, double b, double c)
{
    const double curvature = a - 2 * b + c;
    if (!(curvature < 0))
        return 0;
    return std::clamp(0.5 * (a - c) / curvature, -0.5, 0.5);
}

double parabolaStep(const std::vector<double>& s, size_t p)
{
    return static_cast<double>(p) + vertexOffset(s[p - 1], s[p], s[p + 1]);
}

double gaussianStep(const std::vector<double>& s, size_t p, double base)
{
    const double a = s[p - 1] - base, b = s[p] - base, c = s[p + 1] - base;
    if (!(a > 0 && b > 0 && c > 0))
        return parabolaStep(s, p);
    return static_cast<double>(p) + vertexOffset(std::log(a), std::log(b), std::log(c));
}

double centroidStep(const std::vector<double>& s, size_t p, double level)
{
    double mass = 0, moment = 0;
    for (size_t i = p; i < s.size() && s[i] > level; ++i) {
        mass += s[i] - level;
        moment += (s[i] - level) * static_cast<double>(i - p);
    }
    for (size_t i = p; i-- > 0 && s[i] > level;) {
        mass += s[i] - level;
        moment -= (s[i] - level) * static_cast<double>(p - i);
    }
    return static_cast<double>(p) + (mass > 0 ? moment / mass : 0);
}

// A Gaussian fitted to the samples within three of the highest that fall steadily from it and stand at
// least half its height above the base: least squares on their logarithms, each weighted by its
// height squared, as the noise of a logarithm grows with the inverse of the value. Stopping where the curve
// rises again keeps a neighbouring line's flank out of the fit.
double logFitStep(const std::vector<double>& s, size_t p, size_t leftFoot, size_t rightFoot)
{
    constexpr int kReach = 3;
    const double slope =
        rightFoot > leftFoot ? (s[rightFoot] - s[leftFoot]) / static_cast<double>(rightFoot - leftFoot) : 0;
    const auto base = [&](size_t i) {
        return s[leftFoot] + slope * (static_cast<double>(i) - static_cast<double>(leftFoot));
    };
    const double top = s[p] - base(p);
    if (!(top > 0))
        return parabolaStep(s, p);
    // Sums of w t^k (k = 0..4) and w t^k ln y (k = 0..2), t relative to the top sample.
    double m[5] = {}, r[3] = {};
    int count = 0;
    double previous = top;
    const auto take = [&](int t) {
        const size_t i = static_cast<size_t>(static_cast<std::ptrdiff_t>(p) + t);
        const double y = s[i] - base(i);
        if (!(y >= 0.5 * top && y <= previous))
            return false;
        previous = y;
        const double w = y * y, ly = std::log(y);
        double power = w;
        for (int k = 0; k < 5; ++k, power *= t) {
            m[k] += power;
            if (k < 3)
                r[k] += power * ly;
        }
        ++count;
        return true;
    };
    take(0);
    for (int t = 1; t <= kReach && p + static_cast<size_t>(t) < s.size() && take(t); ++t) {
    }
    previous = top;
    for (int t = -1; t >= -kReach && static_cast<int>(p) + t >= 0 && take(t); --t) {
    }
    if (count < 3)
        return gaussianStep(s, p, base(p));
    // ln y = c0 + c1 t + c2 t^2.
    const std::optional<std::array<double, 3>> c = SolveParabolaNormalEquations(m, r);
    if (!c)
        return gaussianStep(s, p, base(p));
    const double c1 = (*c)[1], c2 = (*c)[2];
    if (!(c2 < 0))
        return gaussianStep(s, p, base(p));
    return static_cast<double>(p) + std::clamp(-c1 / (2 * c2), -1.0, 1.0);
}

// Where the curve falls through `level` walking from the peak in `direction`, interpolated between samples;
// where it clearly turns up again first (by `rise` above its lowest value so far: a neighbour's flank, a
// sloping background), at that lowest value.
double crossing(const std::vector<double>& s, size_t p, double level, int direction, double rise)
{
    size_t i = p, lowest = p;
    while (true) {
        const bool atEnd = direction < 0 ? i == 0 : i + 1 == s.size();
        if (atEnd)
            return static_cast<double>(i);
        const size_t next = direction < 0 ? i - 1 : i + 1;
        if (s[next] <= level) {
            const double fraction = (s[i] - level) / (s[i] - s[next]);
            return static_cast<double>(i) + direction * fraction;
        }
        if (s[next] > s[lowest] + rise)
            return static_cast<double>(lowest);
        i = next;
        if (s[i] < s[lowest])
            lowest = i;
    }
}

// A peak as found, before it is reported.
struct Candidate {
    size_t sample;
    double base, step, sigma; // sigma from the half-prominence width, in steps
    bool fitted = false;      // step and sigma from a fit of overlapping peaks
};

// Whether two neighbouring peaks overlap enough to pull each other's positions beyond what the log fit's
// stop at the saddle keeps out: the lowest point between them stands above the background beside them by a
// quarter of the lower one's height (equal Gaussians about four sigma apart). Less overlap is better left
// to the log fit: a shoulder the sum of Gaussians does not model would pull the joint fit instead.
bool overlap(const std::vector<double>& s, const Candidate& a, const Candidate& b)
{
    const size_t apart = b.sample - a.sample;
    const size_t from = a.sample >= 2 * apart ? a.sample - 2 * apart : 0;
    const size_t to = std::min(b.sample + 2 * apart, s.size() - 1);
    const double outside = std::min(*std::min_element(s.begin() + static_cast<std::ptrdiff_t>(from),
                                                      s.begin() + static_cast<std::ptrdiff_t>(a.sample)),
                                    *std::min_element(s.begin() + static_cast<std::ptrdiff_t>(b.sample),
                                                      s.begin() + static_cast<std::ptrdiff_t>(to) + 1));
    const double saddle = *std::min_element(s.begin() + static_cast<std::ptrdiff_t>(a.sample),
                                            s.begin() + static_cast<std::ptrdiff_t>(b.sample) + 1);
    const double lower = std::min(s[a.sample], s[b.sample]) - outside;
    return saddle - outside > 0.4 * lower;
}

// Overlapping peaks pull each other's sub-sample positions towards themselves. Fits a sum of Gaussians on a
// straight background to the samples of a group of overlapping peaks (Levenberg-Marquardt) and takes their
// centres, unless the fit strays from the first estimates.
void deblend(const std::vector<double>& s, std::vector<Candidate>& group)
{
    const size_t k = group.size();
    const Candidate& first = group.front();
    const Candidate& last = group.back();
    // The samples from where the curve has fallen to a tenth of the outer peaks' heights, or rises again.
    size_t from = first.sample, to = last.sample;
    const double leftFloor = first.base + 0.1 * (s[first.sample] - first.base);
    while (from > 0 && s[from - 1] < s[from] && s[from] > leftFloor)
        --from;
    const double rightFloor = last.base + 0.1 * (s[last.sample] - last.base);
    while (to + 1 < s.size() && s[to + 1] < s[to] && s[to] > rightFloor)
        ++to;
    // Two more samples each side hold the background.
    from = from >= 2 ? from - 2 : 0;
    to = std::min(to + 2, s.size() - 1);
    const size_t count = to - from + 1;
    const size_t m = 3 * k + 2;
    if (count < m + 2)
        return;

    // Parameters: per peak height, centre, sigma; then the background's level at `middle` and slope.
    const double middle = 0.5 * static_cast<double>(from + to);
    std::vector<double> x(m);
    const double slope0 = (s[to] - s[from]) / static_cast<double>(to - from);
    const auto background = [&](double t) { return s[from] + slope0 * (t - static_cast<double>(from)); };
    // Half-prominence widths of overlapping peaks are unreliable; no peak starts wider than its spacing
    // allows.
    for (size_t j = 0; j < k; ++j) {
        double spacing = 1e300;
        if (j > 0)
            spacing = group[j].step - group[j - 1].step;
        if (j + 1 < k)
            spacing = std::min(spacing, group[j + 1].step - group[j].step);
        group[j].sigma = std::max(std::min(group[j].sigma, spacing / 2.5), 0.5);
        x[3 * j] = s[group[j].sample] - background(static_cast<double>(group[j].sample));
        x[3 * j + 1] = group[j].step;
        x[3 * j + 2] = group[j].sigma;
    }
    x[3 * k] = background(middle);
    x[3 * k + 1] = slope0;

    const auto residuals = [&](const std::vector<double>& p, std::vector<double>& r,
                               std::vector<std::vector<double>>* jacobian) {
        double cost = 0;
        for (size_t i = 0; i < count; ++i) {
            const double t = static_cast<double>(from + i);
            double model = p[3 * k] + p[3 * k + 1] * (t - middle);
            for (size_t j = 0; j < k; ++j) {
                const double z = (t - p[3 * j + 1]) / p[3 * j + 2];
                const double g = std::exp(-0.5 * z * z);
                model += p[3 * j] * g;
                if (jacobian) {
                    (*jacobian)[i][3 * j] = g;
                    (*jacobian)[i][3 * j + 1] = p[3 * j] * g * z / p[3 * j + 2];
                    (*jacobian)[i][3 * j + 2] = p[3 * j] * g * z * z / p[3 * j + 2];
                }
            }
            if (jacobian) {
                (*jacobian)[i][3 * k] = 1;
                (*jacobian)[i][3 * k + 1] = t - middle;
            }
            r[i] = model - s[from + i];
            cost += r[i] * r[i];
        }
        return cost;
    };

    std::vector<double> r(count), trialR(count);
    std::vector<std::vector<double>> jac(count, std::vector<double>(m));
    double cost = residuals(x, r, &jac);
    double damping = 1e-3;
    for (int iteration = 0; iteration < 40; ++iteration) {
        std::vector<std::vector<double>> normal(m, std::vector<double>(m, 0));
        std::vector<double> gradient(m, 0);
        for (size_t i = 0; i < count; ++i)
            for (size_t a = 0; a < m; ++a) {
                gradient[a] -= jac[i][a] * r[i];
                for (size_t b = 0; b < m; ++b)
                    normal[a][b] += jac[i][a] * jac[i][b];
            }
        for (size_t a = 0; a < m; ++a)
            normal[a][a] *= 1 + damping;
        if (!SolveLinearSystem(normal, gradient))
            return;
        std::vector<double> trial = x;
        for (size_t a = 0; a < m; ++a)
            trial[a] += gradient[a];
        bool valid = true;
        for (size_t j = 0; j < k; ++j)
            valid = valid && trial[3 * j + 2] > 0.2;
        const double trialCost = valid ? residuals(trial, trialR, nullptr) : cost * 2 + 1;
        if (trialCost < cost) {
            const bool settled = cost - trialCost <= 1e-12 * cost;
            x = trial;
            cost = residuals(x, r, &jac);
            damping = std::max(damping / 10, 1e-9);
            if (settled)
                break;
        } else {
            damping *= 10;
            if (damping > 1e8)
                break;
        }
    }
    // A group the sum does not describe (a shoulder of a third line, a band that is no Gaussian) keeps the
    // single estimates.
    double lowest = 1e300;
    for (size_t j = 0; j < k; ++j)
        lowest = std::min(lowest, x[3 * j]);
    if (!(std::sqrt(cost / static_cast<double>(count)) <= kDeblendMisfit * lowest))
        return;
    for (size_t j = 0; j < k; ++j) {
        const double height = x[3 * j], centre = x[3 * j + 1], sigma = x[3 * j + 2];
        if (!(height > 0 && std::fabs(centre - group[j].step) <= 1 && sigma <= 3 * group[j].sigma + 1))
            return;
    }
    for (size_t j = 0; j < k; ++j) {
        group[j].step = x[3 * j + 1];
        group[j].sigma = x[3 * j + 2];
        group[j].fitted = true;
    }
}

// sRGB decoding and encoding of a value with full scale `scale`; beyond full scale the power law goes on.
// Decoding by linear interpolation in a table of 4097 values: off by less than 1e-6 of full scale, far below
// what an 8-bit photo resolves, and a tenth of the time of a power per sample.
double decode(double value, double scale)
{
    constexpr int kEntries = 4096;
    static const std::vector<double> table = [] {
        std::vector<double> t(kEntries + 1);
        for (int i = 0; i <= kEntries; ++i)
            t[static_cast<size_t>(i)] = SrgbDecode(static_cast<double>(i) / kEntries);
        return t;
    }();
    const double v = std::max(value, 0.0) / scale;
    if (!(v < 1)) // beyond full scale, or not a number
        return scale * SrgbDecode(v);
    const double position = v * kEntries;
    const auto i = static_cast<size_t>(position);
    const double f = position - static_cast<double>(i);
    return scale * (table[i] + (table[i + 1] - table[i]) * f);
}

double encode(double value, double scale)
{
    return scale * SrgbEncode(std::max(value, 0.0) / scale);
}

// The continuum above a curve of dips: the highest value within `reach` samples either side, averaged over
// as many.
std::vector<double> upperEnvelope(const std::vector<double>& v, size_t reach)
{
    const size_t n = v.size();
    std::vector<double> top(n);
    std::deque<size_t> window; // indices of falling values, the highest first
    for (size_t j = 0; j < n + reach; ++j) {
        if (j < n) {
            while (!window.empty() && v[window.back()] <= v[j])
                window.pop_back();
            window.push_back(j);
        }
        if (j < reach)
            continue;
        const size_t i = j - reach;
        while (window.front() + reach < i)
            window.pop_front();
        top[i] = v[window.front()];
    }
    std::vector<double> sums(n + 1, 0);
    for (size_t i = 0; i < n; ++i)
        sums[i + 1] = sums[i] + top[i];
    std::vector<double> envelope(n);
    for (size_t i = 0; i < n; ++i) {
        const size_t from = i >= reach ? i - reach : 0, to = std::min(i + reach + 1, n);
        envelope[i] = (sums[to] - sums[from]) / static_cast<double>(to - from);
    }
    return envelope;
}

// The lowest sample between the peak and `reach` (a fractional step), where the peak's flank ends.
size_t foot(const std::vector<double>& s, size_t p, double reach)
{
    const double last = static_cast<double>(s.size() - 1);
    const auto to = static_cast<size_t>(std::clamp(std::round(reach), 0.0, last));
    size_t lowest = p;
    for (size_t i = std::min(p, to); i <= std::max(p, to); ++i)
        if (s[i] < s[lowest])
            lowest = i;
    return lowest;
}

// Clipped peaks closer than this (steps) are one line.
constexpr double kSameLine = 1.5;
// A channel's peak inside another's plateau is a line when it stands this many codes above its surroundings:
// quantisation and JPEG ripples stay below.
constexpr double kClearCodes = 3;

// The lines that a channel which did not clip shows inside another channel's plateau from `first` to `last`:
// the peaks of the channel with the most prominent such peak, unclipped themselves.
std::vector<Peak> linesInside(const std::array<std::vector<Peak>, 3>& channelPeaks,
                              const SaturationMarks& marks, size_t clippedChannel, size_t first, size_t last)
{
    std::vector<Peak> best;
    double bestProminence = 0;
    for (size_t channel = 0; channel < 3; ++channel) {
        if (channel == clippedChannel)
            continue;
        const uint8_t bit = static_cast<uint8_t>(1u << channel);
        std::vector<Peak> inside;
        double prominence = 0;
        for (const Peak& peak : channelPeaks[channel]) {
            if (!(peak.Step >= static_cast<double>(first) && peak.Step <= static_cast<double>(last)) ||
                !(peak.Prominence >= kClearCodes))
                continue;
            const size_t at = peak.Sample;
            const bool clippedHere = (marks[at] & bit) || (at > 0 && (marks[at - 1] & bit)) ||
                                     (at + 1 < marks.size() && (marks[at + 1] & bit));
            if (clippedHere)
                continue;
            inside.push_back(peak);
            prominence = std::max(prominence, peak.Prominence);
        }
        if (prominence > bestProminence) {
            bestProminence = prominence;
            best = std::move(inside);
        }
    }
    return best;
}

} // namespace

double WeightedCurveFullScale(float factorR, float factorG, float factorB)
{
    if (!(factorR >= 0 && factorG >= 0 && factorB >= 0))
        return 0;
    const double sum = static_cast<double>(factorR) + factorG + factorB;
    return std::isfinite(sum) ? 255 * sum : 0;
}

double CurveNoise(const std::vector<double>& values)
{
    if (values.size() < 3)
        return 0;
    std::vector<double> bends(values.size() - 2);
    for (size_t i = 0; i + 2 < values.size(); ++i)
        bends[i] = std::fabs(values[i] - 2 * values[i + 1] + values[i + 2]);
    // A quarter of |N(0, 1)| lies below 0.3186; a second difference of white noise has sqrt(6) its sigma.
    const auto quarter = bends.begin() + static_cast<std::ptrdiff_t>(bends.size() / 4);
    std::nth_element(bends.begin(), quarter, bends.end());
    return *quarter / (0.3186 * std::sqrt(6.0));
}

std::vector<Peak> FindPeaks(const std::vector<double>& values, const StepWavelength& wavelength,
                            const PeakOptions& options)
{
    std::vector<Peak> peaks;
    const size_t n = values.size();
    if (n < 3)
        return peaks;
    const double sign = options.Dips ? -1 : 1;
    const double scale = options.EncodedFullScale;
    const bool linearize = scale > 0;
    std::vector<double> s(n);
    for (size_t i = 0; i < n; ++i)
        s[i] = linearize ? decode(values[i], scale) : values[i];
    // Dips as fractions of the continuum, so that a dip on a steep flank of the spectrum counts by its depth.
    std::vector<double> continuum(n, 1);
    // The noise of the light itself; for dips it is scaled to the continuum at each dip.
    const double noise = CurveNoise(s);
    if (options.Dips) {
        continuum = upperEnvelope(s, kContinuumReach);
        for (size_t i = 0; i < n; ++i)
            s[i] = continuum[i] > 0 ? -s[i] / continuum[i] : 0;
    }
    // A value of s at a sample in the units of the curve given, signed as s.
    const auto given = [&](double value, size_t i) {
        const double plain = sign * value * continuum[i];
        return sign * (linearize ? encode(plain, scale) : plain);
    };
    const auto [lowest, highest] = std::minmax_element(s.begin(), s.end());
    const double range = *highest - *lowest;
    if (!(range > 0)) // flat, or not a number somewhere
        return peaks;
    const double floor = options.RelativeFloor * range;

    std::vector<double> leftBase(n), rightBase(n);
    basesAlong<std::ptrdiff_t>(s, 0, static_cast<std::ptrdiff_t>(n), 1, leftBase);
    basesAlong<std::ptrdiff_t>(s, static_cast<std::ptrdiff_t>(n) - 1, -1, -1, rightBase);

    std::vector<Candidate> candidates;

    for (size_t i = 1; i + 1 < n; ++i) {
        if (!(s[i - 1] < s[i]))
            continue;
        // A flat top (clipped samples) counts once, at its middle.
        size_t last = i;
        while (last + 1 < n && s[last + 1] == s[i])
            ++last;
        if (last + 1 == n || !(s[last + 1] < s[i])) {
            i = last;
            continue;
        }
        const size_t p = (i + last) / 2;
        i = last;
        const double base = std::max(leftBase[p], rightBase[p]);
        const double prominence = s[p] - base;
        const double localProminence = s[p] - std::max(baseToward(s, p, -1), baseToward(s, p, 1));
        const double threshold = std::max(options.NoiseFactor * noise / continuum[p], floor);
        if (!(localProminence >= threshold) || prominence <= 0)
            continue;

        const double halfLevel = s[p] - prominence / 2;
        const double left = crossing(s, p, halfLevel, -1, 0.1 * prominence);
        const double right = crossing(s, p, halfLevel, 1, 0.1 * prominence);
        double step = static_cast<double>(p);
        switch (options.Method) {
        case SubpixelMethod::WholeSample:
            break;
        case SubpixelMethod::Parabola:
            step = parabolaStep(s, p);
            break;
        case SubpixelMethod::Gaussian:
            step = gaussianStep(s, p, base);
            break;
        case SubpixelMethod::Centroid:
            step = centroidStep(s, p, halfLevel);
            break;
        case SubpixelMethod::LogFit: {
            // The flank ends where the curve first turns up; the baseline runs through the lowest points up
            // to one and a half such widths beyond.
            const double near = crossing(s, p, halfLevel, -1, 0), far = crossing(s, p, halfLevel, 1, 0);
            step =
                logFitStep(s, p, foot(s, p, near - 1.5 * (far - near)), foot(s, p, far + 1.5 * (far - near)));
            break;
        }
        }
        candidates.push_back({p, base, step, std::max((right - left) / kFwhmPerSigma, 0.5)});

        // The top of the parabola through the three highest samples, in the curve's own units.
        const double a = sign * values[p - 1], b = sign * values[p], c = sign * values[p + 1];
        const double top = b - 0.25 * (a - c) * vertexOffset(a, b, c);
        Peak peak;
        peak.Height = sign * top;
        peak.Prominence = top - given(base, p);
        peak.Width = std::fabs(wavelength(right) - wavelength(left));
        peak.Sample = p;
        peaks.push_back(peak);
    }

    // Neighbours that overlap (at most four in a row) are fitted together.
    if (options.Method == SubpixelMethod::LogFit)
        for (size_t first = 0; first < candidates.size();) {
            size_t last = first;
            while (last + 1 < candidates.size() && overlap(s, candidates[last], candidates[last + 1]))
                ++last;
            if (last > first && last - first < 4) {
                std::vector<Candidate> group(candidates.begin() + static_cast<std::ptrdiff_t>(first),
                                             candidates.begin() + static_cast<std::ptrdiff_t>(last) + 1);
                deblend(s, group);
                std::copy(group.begin(), group.end(),
                          candidates.begin() + static_cast<std::ptrdiff_t>(first));
            }
            first = last + 1;
        }
    for (size_t i = 0; i < peaks.size(); ++i) {
        const Candidate& c = candidates[i];
        peaks[i].Step = c.step;
        peaks[i].Wavelength = wavelength(c.step);
        if (c.fitted) {
            const double half = 0.5 * kFwhmPerSigma * c.sigma;
            peaks[i].Width = std::fabs(wavelength(c.step + half) - wavelength(c.step - half));
        }
    }
    return peaks;
}

void PlaceClippedPeaks(std::vector<Peak>& peaks, const ClippedChannels& clipped,
                       const StepWavelength& wavelength)
{
    struct Run {
        size_t channel, first, last;
    };
    const SaturationMarks& marks = clipped.Marks;
    std::vector<Run> runs;
    for (size_t channel = 0; channel < 3; ++channel) {
        const uint8_t bit = static_cast<uint8_t>(1u << channel);
        for (size_t i = 0; i < marks.size();) {
            if (!(marks[i] & bit)) {
                ++i;
                continue;
            }
            size_t last = i;
            while (last + 1 < marks.size() && (marks[last + 1] & bit))
                ++last;
            runs.push_back({channel, i, last});
            i = last + 1;
        }
    }
    // The narrowest plateau first: a channel that clipped only in the line's core (an overexposed line's
    // white core) holds the line alone, where the brightest channel's plateau also takes in a band beside it
    // (terbium's beside mercury's 546 nm).
    std::stable_sort(runs.begin(), runs.end(),
                     [](const Run& a, const Run& b) { return a.last - a.first < b.last - b.first; });
    // Each channel's own peaks, in its linear light: where a channel did not clip, a line that clipped in
    // another keeps its shape there.
    std::array<std::vector<Peak>, 3> channelPeaks;
    for (size_t channel = 0; channel < 3; ++channel)
        if (clipped.Curves[channel].size() == marks.size()) {
            PeakOptions options;
            options.EncodedFullScale = 255;
            // In linear light a line a few codes high beside a clipped one is far below a percent of the
            // range; kClearCodes keeps the ripples out instead.
            options.RelativeFloor = 0;
            channelPeaks[channel] = FindPeaks(clipped.Curves[channel], wavelength, options);
        }
    for (const Run& run : runs) {
        // One step beyond each edge: the spike where the clipped channel stops and another still rises.
        const double from = static_cast<double>(run.first) - 1, to = static_cast<double>(run.last) + 1;
        const auto on = [&](const Peak& peak) { return peak.Step >= from && peak.Step <= to; };
        const std::vector<Peak> lines = linesInside(channelPeaks, marks, run.channel, run.first, run.last);
        if (!lines.empty()) {
            // A plateau that takes in more than one line (mercury's 546 nm and terbium's band beside it) has
            // its middle between them; the channel that did not clip places each.
            double height = 0;
            const Peak* highest = nullptr;
            for (const Peak& p : peaks)
                if (on(p) && (!highest || p.Height > highest->Height))
                    highest = &p;
            if (highest)
                height = highest->Height;
            std::vector<Peak> placed;
            for (const Peak& line : lines) {
                const bool known = std::any_of(peaks.begin(), peaks.end(), [&](const Peak& p) {
                    return p.Clipped && std::fabs(p.Step - line.Step) <= kSameLine;
                });
                if (known)
                    continue;
                Peak peak = highest ? *highest : line;
                peak.Step = line.Step;
                peak.Wavelength = line.Wavelength;
                peak.Width = line.Width;
                peak.Height = height;
                peak.Sample = line.Sample;
                peak.Clipped = true;
                placed.push_back(peak);
            }
            std::erase_if(peaks, [&](const Peak& p) { return !p.Clipped && on(p); });
            for (const Peak& peak : placed)
                peaks.insert(std::upper_bound(peaks.begin(), peaks.end(), peak,
                                              [](const Peak& a, const Peak& b) { return a.Step < b.Step; }),
                             peak);
            continue;
        }
        // A wider plateau around a line placed already: its edge spikes go, the highest lends its height.
        const auto placedOn =
            std::find_if(peaks.begin(), peaks.end(), [&](const Peak& p) { return p.Clipped && on(p); });
        if (placedOn != peaks.end()) {
            double height = placedOn->Height;
            for (const Peak& p : peaks)
                if (on(p))
                    height = std::max(height, p.Height);
            placedOn->Height = height;
            std::erase_if(peaks, [&](const Peak& p) { return !p.Clipped && on(p); });
            continue;
        }
        Peak* highest = nullptr;
        for (Peak& peak : peaks)
            if (on(peak) && (!highest || peak.Height > highest->Height))
                highest = &peak;
        if (!highest)
            continue;
        Peak placed = *highest;
        placed.Step = 0.5 * static_cast<double>(run.first + run.last);
        // The marks say where any pixel of the strip reached 255, noise included; where the strip's mean
        // code crosses halfway between the plateau and its flanks two steps out places its edges between
        // whole steps.
        const std::vector<double>& curve = clipped.Curves[run.channel];
        if (curve.size() == marks.size() && run.first >= 2 && run.last + 2 < curve.size()) {
            const double top = *std::max_element(curve.begin() + static_cast<std::ptrdiff_t>(run.first),
                                                 curve.begin() + static_cast<std::ptrdiff_t>(run.last) + 1);
            const double level = 0.5 * (top + std::max(curve[run.first - 2], curve[run.last + 2]));
            size_t left = run.first, right = run.last;
            while (left > run.first - 2 && curve[left - 1] >= level)
                --left;
            while (right < run.last + 2 && curve[right + 1] >= level)
                ++right;
            const auto edge = [&](size_t inside, size_t outside) {
                const double drop = curve[inside] - curve[outside];
                const double fraction = drop > 0 ? std::clamp((curve[inside] - level) / drop, 0.0, 1.0) : 0.5;
                return static_cast<double>(inside) +
                       fraction * (static_cast<double>(outside) - static_cast<double>(inside));
            };
            if (curve[left - 1] < level && curve[right + 1] < level)
                placed.Step = std::clamp(0.5 * (edge(left, left - 1) + edge(right, right + 1)), from, to);
        }
        placed.Wavelength = wavelength(placed.Step);
        placed.Clipped = true;
        std::erase_if(peaks, on);
        peaks.insert(std::upper_bound(peaks.begin(), peaks.end(), placed,
                                      [](const Peak& a, const Peak& b) { return a.Step < b.Step; }),
                     placed);
    }
}

const Peak* NearestPeak(const std::vector<Peak>& peaks, double step, double radius)
{
    const Peak* nearest = nullptr;
    double distance = radius;
    for (const Peak& peak : peaks) {
        const double d = std::fabs(peak.Step - step);
        if (d <= distance) {
            distance = d;
            nearest = &peak;
        }
    }
    return nearest;
}

} // namespace fm
