#include "measure/calibration/AutoCalibration.h"

#include "common/UserError.h"
#include "measure/calibration/LeastSquares.h"
#include "measure/params/GermanNumber.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace fm {

namespace {

// Hypotheses come from triplets of the strongest peaks matched to triplets of list lines.
constexpr size_t kStrongPeaks = 16;
// Along any real spectrograph the dispersion changes by far less than this across a triplet: the spacing
// of three peaks and of their lines agree to this fraction.
constexpr double kSpacingAgreement = 0.25;
// A hypothesis scores list lines that fall this close to a peak (nm); refining tightens to the last.
constexpr double kScoreTolerance = 2.0;
constexpr double kRefineTolerances[] = {1.5, 1.0, 0.7};
// A line counts as a blend when another list line without a peak of its own lies within kBlendWidths of the
// peak's width; a peak that many times broader than the median of the others is a blend as well.
constexpr double kBroadPeak = 2.0;
// A fitted line between others whose leave-one-out prediction misses by more than this (nm), and by five
// times the median miss, is dropped; lines at the ends would be extrapolated and are kept.
constexpr double kOutlierMiss = 0.5;
constexpr size_t kLeastRecognised = 4;
// Weight of a pattern line or a blend against a precise line while the scale is followed.
constexpr double kPatternWeight = 0.1;
// See convincing().
constexpr double kCoverage = 0.5;
constexpr double kConfirming = 0.6;        // nm
constexpr double kConfirmingPattern = 1.5; // nm: phosphor bands peak where their make puts them
constexpr double kWidthSpread = 2.5;
constexpr double kCutApart = 5;            // nm
constexpr double kBlendApart = 2.5;        // nm
constexpr double kVisibleContinuum = 0.25; // of the curve's brightest value
constexpr size_t kStrongestChecked = 6;
constexpr double kLargestRms = 0.25; // nm
constexpr size_t kLeastFitted = 2;

// Wavelength over profile step: a polynomial in (step - center) / scale.
struct StepMap {
    double center = 0, scale = 1;
    std::vector<double> c;

    double operator()(double step) const
    {
        const double t = (step - center) / scale;
        double value = 0;
        for (size_t k = c.size(); k-- > 0;)
            value = value * t + c[k];
        return value;
    }
    double slope(double step) const
    {
        const double t = (step - center) / scale;
        double value = 0;
        for (size_t k = c.size(); k-- > 1;)
            value = value * t + static_cast<double>(k) * c[k];
        return value / scale;
    }
};

// Weighted least squares on centred and scaled steps.
StepMap fitStepMap(const std::vector<double>& steps, const std::vector<double>& wavelengths, int degree,
                   const std::vector<double>& weights = {})
{
    StepMap map;
    const auto [low, high] = std::minmax_element(steps.begin(), steps.end());
    map.center = (*low + *high) / 2;
    map.scale = std::max((*high - *low) / 2, 1e-9);
    std::vector<long double> t(steps.size()), w(steps.size(), 1);
    for (size_t i = 0; i < steps.size(); ++i) {
        t[i] = (steps[i] - map.center) / map.scale;
        if (!weights.empty())
            w[i] = weights[i];
    }
    map.c = FitPolynomial(t, wavelengths, w, static_cast<size_t>(degree) + 1);
    return map;
}

struct Problem {
    const std::vector<double>& curve;
    const std::vector<Peak>& peaks; // ordered by step; Width in steps
    const LineList& lamp;
    double steps; // StepCount
    const AutoCalibrationOptions& options;
    double guessFirst, guessLast;
};

// Whether a scale through three peaks could be the lamp's: steady over the peaks found, and with the guess
// within its tolerance at the three peaks, rising or falling as the guess does; without one within the
// extremes where peaks were found.
bool plausible(const Problem& problem, const StepMap& map, const double (&steps)[3],
               const double (&wavelengths)[3])
{
    const double first = problem.peaks.front().Step, last = problem.peaks.back().Step;
    const double s0 = map.slope(first), s1 = map.slope(last), sm = map.slope((first + last) / 2);
    if (!(s0 * s1 > 0 && s0 * sm > 0))
        return false;
    if (problem.options.UseGuess) {
        const double perStep = (problem.guessLast - problem.guessFirst) / problem.steps;
        if (!(perStep * sm > 0))
            return false;
        for (int i = 0; i < 3; ++i)
            if (!(std::fabs(wavelengths[i] - (problem.guessFirst + perStep * steps[i])) <=
                  problem.options.GuessTolerance))
                return false;
        return true;
    }
    return std::min(map(first), map(last)) >= problem.options.ExtremeLow &&
           std::max(map(first), map(last)) <= problem.options.ExtremeHigh;
}

// Sum over list lines of how well a peak sits at their place (1 exactly there, 0 at the tolerance).
double score(const Problem& problem, const StepMap& map, std::vector<double>& mapped)
{
    mapped.resize(problem.peaks.size());
    for (size_t i = 0; i < problem.peaks.size(); ++i)
        mapped[i] = map(problem.peaks[i].Step);
    const bool rising = map.slope(problem.steps / 2) > 0;
    double total = 0;
    for (const KnownLine& line : problem.lamp.Lines) {
        const auto it =
            rising ? std::lower_bound(mapped.begin(), mapped.end(), line.Wavelength)
                   : std::lower_bound(mapped.begin(), mapped.end(), line.Wavelength, std::greater<>());
        double best = kScoreTolerance;
        if (it != mapped.end())
            best = std::min(best, std::fabs(*it - line.Wavelength));
        if (it != mapped.begin())
            best = std::min(best, std::fabs(*(it - 1) - line.Wavelength));
        if (best < kScoreTolerance)
            total += 1 - (best / kScoreTolerance) * (best / kScoreTolerance);
    }
    return total;
}

StepMap bestHypothesis(const Problem& problem)
{
    std::vector<size_t> strong(problem.peaks.size());
    std::iota(strong.begin(), strong.end(), 0);
    std::sort(strong.begin(), strong.end(),
              [&](size_t a, size_t b) { return problem.peaks[a].Prominence > problem.peaks[b].Prominence; });
    strong.resize(std::min(strong.size(), kStrongPeaks));
    std::sort(strong.begin(), strong.end());

    const std::vector<KnownLine>& lines = problem.lamp.Lines;
    StepMap best;
    double bestScore = -1;
    std::vector<double> mapped;
    for (size_t i = 0; i < strong.size(); ++i)
        for (size_t j = i + 1; j < strong.size(); ++j)
            for (size_t k = j + 1; k < strong.size(); ++k) {
                const double s[3] = {problem.peaks[strong[i]].Step, problem.peaks[strong[j]].Step,
                                     problem.peaks[strong[k]].Step};
                const double peakRatio = (s[1] - s[0]) / (s[2] - s[0]);
                for (size_t a = 0; a < lines.size(); ++a)
                    for (size_t b = a + 1; b < lines.size(); ++b)
                        for (size_t c = b + 1; c < lines.size(); ++c)
                            for (int direction : {1, -1}) {
                                double w[3] = {lines[a].Wavelength, lines[b].Wavelength, lines[c].Wavelength};
                                if (direction < 0)
                                    std::swap(w[0], w[2]);
                                const double lineRatio = (w[1] - w[0]) / (w[2] - w[0]);
                                if (std::fabs(lineRatio - peakRatio) >
                                    kSpacingAgreement * std::min(peakRatio, 1 - peakRatio) + 0.01)
                                    continue;
                                const StepMap map = fitStepMap({s[0], s[1], s[2]}, {w[0], w[1], w[2]}, 2);
                                if (!plausible(problem, map, s, w))
                                    continue;
                                const double value = score(problem, map, mapped);
                                if (value > bestScore) {
                                    bestScore = value;
                                    best = map;
                                }
                            }
            }
    return best;
}

struct Match {
    size_t line, peak;
    double miss; // nm
    bool fit = false;
};

// Which matches a scale goes through: those precise enough to fit on, or all, pattern lines and blends too.
enum class Matches { Fitted, All };

// Each list line takes the nearest free peak within the tolerance, the closest pairs first.
std::vector<Match> assign(const Problem& problem, const StepMap& map, double tolerance)
{
    std::vector<Match> candidates;
    for (size_t l = 0; l < problem.lamp.Lines.size(); ++l)
        for (size_t p = 0; p < problem.peaks.size(); ++p) {
            const double miss = std::fabs(map(problem.peaks[p].Step) - problem.lamp.Lines[l].Wavelength);
            if (miss <= tolerance)
                candidates.push_back({l, p, miss});
        }
    std::sort(candidates.begin(), candidates.end(),
              [](const Match& a, const Match& b) { return a.miss < b.miss; });
    std::vector<bool> lineTaken(problem.lamp.Lines.size()), peakTaken(problem.peaks.size());
    std::vector<Match> matches;
    for (const Match& m : candidates)
        if (!lineTaken[m.line] && !peakTaken[m.peak]) {
            lineTaken[m.line] = peakTaken[m.peak] = true;
            matches.push_back(m);
        }
    std::sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) { return a.line < b.line; });
    return matches;
}

double widthNm(const Problem& problem, const StepMap& map, const Match& m)
{
    const Peak& peak = problem.peaks[m.peak];
    return peak.Width * std::fabs(map.slope(peak.Step));
}

// Marks the matches precise enough to fit on: lines the list allows, not blended with a list line that has
// no peak of its own, not broader than the others.
void chooseFitted(const Problem& problem, const StepMap& map, std::vector<Match>& matches)
{
    std::vector<bool> hasPeak(problem.lamp.Lines.size());
    std::vector<double> widths;
    for (const Match& m : matches) {
        hasPeak[m.line] = true;
        widths.push_back(widthNm(problem, map, m));
    }
    std::nth_element(widths.begin(), widths.begin() + static_cast<std::ptrdiff_t>(widths.size() / 2),
                     widths.end());
    const double median = widths.empty() ? 0 : widths[widths.size() / 2];
    // A dip on the steep flank of a spectrum can seem to reach far; its reach for blends is capped.
    const double widest = problem.lamp.Kind == LineKind::Emission ? 1e300 : kBroadPeak * median;
    for (Match& m : matches) {
        m.fit = problem.lamp.Lines[m.line].Fit;
        const double centre = map(problem.peaks[m.peak].Step);
        const double width = std::min(widthNm(problem, map, m), widest);
        for (size_t o = 0; o < problem.lamp.Lines.size(); ++o)
            if (o != m.line && !hasPeak[o] &&
                std::fabs(problem.lamp.Lines[o].Wavelength - centre) < kBlendWidths * width)
                m.fit = false;
        // Dips differ in width by nature (calcium's H and K are broad); only lamps' lines share one.
        if (problem.lamp.Kind == LineKind::Emission && width > kBroadPeak * median &&
            !problem.peaks[m.peak].Clipped)
            m.fit = false;
    }
}

// The scale through the fitted matches, or through all of them with pattern lines and blends counting less.
StepMap fitMatches(const Problem& problem, const std::vector<Match>& matches, Matches which, int maxDegree)
{
    std::vector<double> steps, wavelengths, weights;
    for (const Match& m : matches)
        if (m.fit || which == Matches::All) {
            steps.push_back(problem.peaks[m.peak].Step);
            wavelengths.push_back(problem.lamp.Lines[m.line].Wavelength);
            weights.push_back(m.fit ? 1 : kPatternWeight);
        }
    return fitStepMap(steps, wavelengths, std::min(static_cast<int>(steps.size()) - 1, maxDegree), weights);
}

size_t fittedCount(const std::vector<Match>& matches)
{
    return static_cast<size_t>(
        std::count_if(matches.begin(), matches.end(), [](const Match& m) { return m.fit; }));
}

// Drops the one fitted line between others that they predict worst, when it misses clearly.
void dropOutlier(const Problem& problem, std::vector<Match>& matches)
{
    std::vector<size_t> fitted;
    for (size_t i = 0; i < matches.size(); ++i)
        if (matches[i].fit)
            fitted.push_back(i);
    if (fitted.size() < 5)
        return;
    double first = 1e300, last = -1e300;
    for (size_t i : fitted) {
        first = std::min(first, problem.peaks[matches[i].peak].Step);
        last = std::max(last, problem.peaks[matches[i].peak].Step);
    }
    std::vector<double> misses(fitted.size(), 0);
    for (size_t f = 0; f < fitted.size(); ++f) {
        Match& leave = matches[fitted[f]];
        const double step = problem.peaks[leave.peak].Step;
        if (step == first || step == last)
            continue;
        leave.fit = false;
        const StepMap map = fitMatches(problem, matches, Matches::Fitted, 3);
        leave.fit = true;
        misses[f] = std::fabs(map(step) - problem.lamp.Lines[leave.line].Wavelength);
    }
    const size_t worst = static_cast<size_t>(std::max_element(misses.begin(), misses.end()) - misses.begin());
    std::vector<double> sorted = misses;
    std::sort(sorted.begin(), sorted.end());
    if (misses[worst] > kOutlierMiss && misses[worst] > 5 * sorted[sorted.size() / 2])
        matches[fitted[worst]].fit = false;
}

// The number of places the (fitted) lines pin down.
size_t fittedPlaces(const Problem& problem, const std::vector<Match>& matches,
                    Matches which = Matches::Fitted)
{
    std::vector<double> steps;
    for (const Match& m : matches)
        if (m.fit || which == Matches::All)
            steps.push_back(problem.peaks[m.peak].Step);
    std::sort(steps.begin(), steps.end());
    size_t places = steps.empty() ? 0 : 1;
    for (size_t i = 1; i < steps.size(); ++i)
        if (steps[i] - steps[i - 1] > kSamePlace * (steps.back() - steps.front()))
            ++places;
    return places;
}

// One less than the number of places the (fitted) lines pin down, at most 3.
int supportedDegree(const Problem& problem, const std::vector<Match>& matches,
                    Matches which = Matches::Fitted)
{
    return std::clamp(static_cast<int>(fittedPlaces(problem, matches, which)) - 1, 1, 3);
}

// The step at which the scale reaches a wavelength, NaN beyond the line.
double stepOf(const Problem& problem, const StepMap& map, double wavelength)
{
    double low = 0, high = problem.steps;
    const bool rising = map(high) > map(low);
    if ((wavelength - map(low)) * (wavelength - map(high)) > 0)
        return std::nan("");
    for (int i = 0; i < 60; ++i) {
        const double middle = (low + high) / 2;
        ((map(middle) < wavelength) == rising ? low : high) = middle;
    }
    return (low + high) / 2;
}

// How many places of the list's lines the scale puts on the line, lines closer than kBlendApart counting
// once; for dips only where the curve is bright enough to show them.
size_t expectedPlaces(const Problem& problem, const StepMap& map)
{
    const double brightest = *std::max_element(problem.curve.begin(), problem.curve.end());
    size_t places = 0;
    double previous = -1e300;
    for (const KnownLine& line : problem.lamp.Lines) {
        const double step = stepOf(problem, map, line.Wavelength);
        if (std::isnan(step))
            continue;
        const double value = problem.curve[static_cast<size_t>(std::lround(step))];
        if (problem.lamp.Kind == LineKind::Absorption && !(value >= kVisibleContinuum * brightest))
            continue;
        if (line.Wavelength - previous >= kBlendApart)
            ++places;
        previous = line.Wavelength;
    }
    return places;
}

// Whether the lines recognised make the lamp's pattern beyond chance: fitted lines at three places at least,
// more lines at their places than the fit through them needs, half the list's lines within the scale's range,
// half the strongest peaks explained, lines of one width (a lamp's sharp lines all take the instrument's
// width), and small residuals.
bool convincing(const Problem& problem, const std::vector<Match>& matches)
{
    const size_t fitted = fittedCount(matches);
    const int degree = supportedDegree(problem, matches);
    const StepMap map = fitMatches(problem, matches, Matches::Fitted, degree);
    // Lines that the final scale puts where they were recognised (blends fall beside it).
    const size_t confirming =
        static_cast<size_t>(std::count_if(matches.begin(), matches.end(), [&](const Match& m) {
            return std::fabs(map(problem.peaks[m.peak].Step) - problem.lamp.Lines[m.line].Wavelength) <=
                   kConfirming;
        }));
    const size_t expected = expectedPlaces(problem, map);
    std::vector<size_t> strongest(problem.peaks.size());
    std::iota(strongest.begin(), strongest.end(), 0);
    std::sort(strongest.begin(), strongest.end(),
              [&](size_t a, size_t b) { return problem.peaks[a].Prominence > problem.peaks[b].Prominence; });
    strongest.resize(std::min<size_t>(strongest.size(), kStrongestChecked));
    const size_t explained =
        static_cast<size_t>(std::count_if(strongest.begin(), strongest.end(), [&](size_t p) {
            return std::any_of(matches.begin(), matches.end(), [&](const Match& m) { return m.peak == p; });
        }));

    double squares = 0;
    for (const Match& m : matches)
        if (m.fit) {
            const double miss = map(problem.peaks[m.peak].Step) - problem.lamp.Lines[m.line].Wavelength;
            squares += miss * miss;
        }
    const double rms = std::sqrt(squares / static_cast<double>(fitted));
    // A line whose flank a close neighbour of the list cuts (mercury's yellow pair) measures narrower than
    // the instrument's width; it does not set the narrowest width that a broad line is held against.
    const auto cut = [&](const Match& m) {
        const double wavelength = problem.lamp.Lines[m.line].Wavelength;
        return std::any_of(problem.lamp.Lines.begin(), problem.lamp.Lines.end(), [&](const KnownLine& other) {
            return other.Wavelength != wavelength && std::fabs(other.Wavelength - wavelength) < kCutApart;
        });
    };
    double narrowest = 1e300, broadest = 0;
    for (const Match& m : matches)
        if (m.fit && !problem.peaks[m.peak].Clipped) { // a flat top is as wide as the exposure made it
            const double width = widthNm(problem, map, m);
            broadest = std::max(broadest, width);
            if (!cut(m))
                narrowest = std::min(narrowest, width);
        }
    const bool oneWidth = problem.lamp.Kind == LineKind::Absorption || narrowest == 1e300 ||
                          broadest <= kWidthSpread * narrowest;
    return degree >= 2 && confirming >= static_cast<size_t>(degree) + 2 &&
           matches.size() >= kCoverage * static_cast<double>(expected) && 2 * explained >= strongest.size() &&
           rms <= kLargestRms && oneWidth;
}

// As many fitted lines as the degree needs pin the scale without checking it. That is sound where every
// precise line of the list inside their span shows a sharp peak of its own; where one does not (mercury's
// 546 nm line merged with terbium's band in a blurred fluorescent lamp) the photo is blurred, the peaks it
// did resolve may be off by a good part of their width, and a scale through them nanometres off. Then the
// fit takes one degree less, which the lines check, or the lamp is refused.
struct Unchecked {
    std::vector<size_t> unresolved; // precise list lines inside the fitted span without a fitted peak
    double narrowest = 0;           // nm, the narrowest fitted peak that did not clip
};

Unchecked unresolvedLines(const Problem& problem, const std::vector<Match>& matches, const StepMap& map)
{
    Unchecked result;
    double first = 1e300, last = -1e300, narrowest = 1e300;
    std::vector<bool> fitted(problem.lamp.Lines.size());
    for (const Match& m : matches)
        if (m.fit) {
            fitted[m.line] = true;
            const double wavelength = problem.lamp.Lines[m.line].Wavelength;
            first = std::min(first, wavelength);
            last = std::max(last, wavelength);
            if (!problem.peaks[m.peak].Clipped)
                narrowest = std::min(narrowest, widthNm(problem, map, m));
        }
    result.narrowest = narrowest == 1e300 ? 0 : narrowest;
    for (size_t l = 0; l < problem.lamp.Lines.size(); ++l) {
        const KnownLine& line = problem.lamp.Lines[l];
        // A close pair (mercury's yellow lines) merges at a camera's resolution in sharp photos as well.
        const bool paired =
            std::any_of(problem.lamp.Lines.begin(), problem.lamp.Lines.end(), [&](const KnownLine& other) {
                return other.Fit && other.Wavelength != line.Wavelength &&
                       std::fabs(other.Wavelength - line.Wavelength) < kCutApart;
            });
        if (line.Fit && !paired && !fitted[l] && line.Wavelength > first && line.Wavelength < last)
            result.unresolved.push_back(l);
    }
    return result;
}

// How far a scale through a blurred photo's sharp peaks may miss them: a tenth of their width, where
// asymmetric blur, a tilted band and compression move a peak.
double checkTolerance(const Unchecked& unchecked)
{
    return std::max(kLargestRms, 0.1 * unchecked.narrowest);
}

double fittedRms(const Problem& problem, const std::vector<Match>& matches, int degree)
{
    const StepMap map = fitMatches(problem, matches, Matches::Fitted, degree);
    double squares = 0;
    size_t count = 0;
    for (const Match& m : matches)
        if (m.fit) {
            const double miss = map(problem.peaks[m.peak].Step) - problem.lamp.Lines[m.line].Wavelength;
            squares += miss * miss;
            ++count;
        }
    return count ? std::sqrt(squares / static_cast<double>(count)) : 0;
}

[[noreturn]] void notChecked(const Problem& problem, const std::vector<Match>& matches,
                             const Unchecked& unchecked, double rms)
{
    std::string found, unresolved;
    for (const Match& m : matches)
        if (m.fit)
            found += (found.empty() ? "" : ", ") + GermanNumber(problem.lamp.Lines[m.line].Wavelength, 1);
    for (size_t l : unchecked.unresolved)
        unresolved += (unresolved.empty() ? "" : ", ") + problem.lamp.Lines[l].Name + " " +
                      GermanNumber(problem.lamp.Lines[l].Wavelength, 1);
    const bool several = unchecked.unresolved.size() > 1;
    throw InputError(
        "Automatische Kalibrierung: von der Lampe „" + problem.lamp.DisplayName +
        "“ sind nur die Linien bei " + found + " nm scharf zu erkennen; " + unresolved + " nm " +
        (several ? "zeigen" : "zeigt") + " keine eigene scharfe Spitze (mit Nachbarlinien verschmolzen). " +
        "Durch so wenige Linien geht die Skala ohne Prüfung, und eine einfachere passt nicht (" +
        GermanNumber(rms, 2) + " nm Abweichung): die Zuordnung ist unsicher. Bitte das Spektrum " +
        "schärfer aufnehmen oder Punkte von Hand setzen.");
}

[[noreturn]] void notRecognised(const LineList& lamp)
{
    throw InputError(
        "Automatische Kalibrierung: die Linien der Lampe „" + lamp.DisplayName +
        "“ sind im Spektrum nicht zu erkennen. Bitte die Messlinie über das ganze Spektrum legen" +
        " und die Wellenlängen der Enden grob angeben.");
}

} // namespace

AutoCalibrationResult AutoCalibrate(const std::vector<double>& curve, const TMeasureParams& line,
                                    const LineList& lamp, const AutoCalibrationOptions& options)
{
    PeakOptions peakOptions;
    peakOptions.Dips = lamp.Kind == LineKind::Absorption;
    peakOptions.EncodedFullScale = options.EncodedFullScale;
    const StepWavelength identity = [](double step) { return step; };
    std::vector<Peak> peaks = FindPeaks(curve, identity, peakOptions);
    if (!peakOptions.Dips)
        PlaceClippedPeaks(peaks, options.Clipped, identity);
    const Problem problem{curve, peaks, lamp, static_cast<double>(line.StepCount), options, line.LS, line.LE};
    if (peaks.size() < 3 || lamp.Lines.size() < 3)
        notRecognised(lamp);

    StepMap map = bestHypothesis(problem);
    if (map.c.empty())
        notRecognised(lamp);
    std::vector<Match> matches;
    // Pattern lines and blends sit within a nanometre or two of their places: with a small weight good enough
    // to follow the scale while the tolerance tightens; only the final fit keeps to the precise lines.
    for (double tolerance : kRefineTolerances) {
        matches = assign(problem, map, tolerance);
        chooseFitted(problem, map, matches);
        if (matches.size() >= 3)
            map = fitMatches(problem, matches, Matches::All, supportedDegree(problem, matches, Matches::All));
    }
    chooseFitted(problem, map, matches);
    dropOutlier(problem, matches);
    if (matches.size() < kLeastRecognised || fittedCount(matches) < kLeastFitted ||
        !convincing(problem, matches))
        notRecognised(lamp);

    std::vector<CalibrationPoint> points;
    for (const Match& m : matches)
        if (m.fit) {
            const PicturePoint point = SampledStepPoint(line, problem.peaks[m.peak].Step);
            points.push_back({point.X, point.Y, lamp.Lines[m.line].Wavelength});
        }
    int degree = supportedDegree(problem, matches);
    if (fittedCount(matches) <= static_cast<size_t>(degree) + 1) {
        const Unchecked unchecked =
            unresolvedLines(problem, matches, fitMatches(problem, matches, Matches::Fitted, degree));
        if (!unchecked.unresolved.empty()) {
            if (degree < 2)
                notRecognised(problem.lamp);
            const double rms = fittedRms(problem, matches, degree - 1);
            if (!(rms <= checkTolerance(unchecked)))
                notChecked(problem, matches, unchecked, rms);
            --degree;
        }
    }
    AutoCalibrationResult result;
    ModelChoice model = options.Model;
    if (model.Model == CalibrationModel::Polynomial)
        model.Degree = std::min(model.Degree, degree);
    result.Fit = FitCalibration(points, line, model);
    const StepWavelength wavelength = CalibratedStepWavelength(result.Fit, line);
    for (const Match& m : matches) {
        IdentifiedLine identified{lamp.Lines[m.line], problem.peaks[m.peak], m.fit};
        const double step = identified.Found.Step, halfWidth = identified.Found.Width / 2;
        identified.Found.Wavelength = wavelength(step);
        identified.Found.Width = std::fabs(wavelength(step + halfWidth) - wavelength(step - halfWidth));
        result.Lines.push_back(identified);
    }
    std::sort(result.Lines.begin(), result.Lines.end(), [](const IdentifiedLine& a, const IdentifiedLine& b) {
        return a.Line.Wavelength < b.Line.Wavelength;
    });
    return result;
}

} // namespace fm
