#include "measure/calibration/AutoCalibration.h"

#include "common/UserError.h"
#include "measure/calibration/DipDepths.h"
#include "measure/calibration/NarrowComponent.h"
#include "measure/calibration/PeakColour.h"
#include "measure/calibration/SearchScale.h"
#include "measure/calibration/StepReaching.h"
#include "measure/params/GermanNumber.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace fm {

namespace {

// Hypotheses come from pairs of the strongest peaks taken for pairs of the list's precise lines.
constexpr size_t kStrongPeaks = 14;
// At most this many pairs of peaks and lines anchor a scale (a fluorescent lamp needs about 3300).
constexpr size_t kMostAnchors = 6000;
// Two anchors and the prior leave the lens open: these are tried (half the line over the focal length; 0 is
// a straight scale), with the lens axis in the middle of the line and to either side of it.
// Even steps in G², the scale's bend.
constexpr double kLensBendStep = 0.03, kMostLensBend = 0.64;
constexpr double kAxes[] = {-0.5, 0, 0.5};
// Anchor lines closer than this (nm) pin no scale (mercury's yellow pair).
constexpr double kAnchorsApart = 10;
// Dispersions beyond these (nm per step) belong to no spectroscope a camera looks through.
constexpr double kLeastPerStep = 0.02, kMostPerStep = 8;
// A hypothesis counts a list line found at a peak this close, in nm or in steps at its dispersion, whichever
// is more: two anchors and the prior place the other lines to a nanometre or two.
constexpr double kSearchNm = 2.0, kSearchSteps = 2.0;
// What a line found is worth: a precise line 1, a precise line on a broad peak (a blend), a pattern line.
constexpr double kBlendValue = 0.6, kPatternValue = 0.35;
// What a precise line inside the line but without a peak costs, and each of the strongest peaks that no
// list line explains.
constexpr double kMissingCost = 0.25, kUnexplainedCost = 0.7, kUnexplainedFloor = 0.15;
constexpr size_t kStrongestChecked = 6;
// What a scale costs whose ends lie the guess's tolerance from the end fields.
constexpr double kGuessCost = 0.6;
// The lamp's lines hold at least this share of the strong peaks' prominence: a comb of lines, or another
// lamp, has lines near a list's lines by chance, but most of its light elsewhere.
constexpr double kExplainedShare = 0.5, kExplainedDipShare = 0.3;
// Prominence over height of a lamp's brightest line at least.
constexpr double kLeastContrast = 0.4;
// A line on a peak of this share of the strongest prominence counts fully, on a faint one from kFaintValue.
constexpr double kClearShare = 0.25, kFaintValue = 0.4;
// Noise and the sun's crowd of weak lines dig dips everywhere: a dip counts by its depth against this share
// of the deepest, fully from there; the strong lines' dips all reach it. A pattern line (the G band,
// magnesium's b triplet, the oxygen bands) marks the sun as surely as a precise one, and a strong line
// without a dip where the continuum shows one speaks against the scale.
constexpr double kClearDipShare = 0.5, kDipPatternValue = 0.8, kMissingDipCost = 0.5;
constexpr double kCutApart = 5; // nm
// Lines closer than this (nm) merge into one at any camera's resolution.
constexpr double kDoubletApart = 1.0;
// Nanometres a sharp line of the list may be wider than the others by its own width (europium's red line and
// its neighbours, where mercury's lines take only the instrument's).
constexpr double kOwnWidth = 3.5;
// Peaks narrower than this (steps) are spikes of noise or compression, not lines through optics.
constexpr double kSpikeWidth = 1.2;
// A peak this many times wider than the narrow ones is a band or a blend.
constexpr double kBroadPeak = 2.5;
// The share of a band's or blend's width within which it may peak beside its list line.
constexpr double kBroadShare = 0.2;
// The share of the sharp lines' width by which blur may move a peak.
constexpr double kBlurShare = 0.25;
// A rival identification that scores this close to the best makes the lamp's lines ambiguous.
constexpr double kAmbiguous = 0.8;
// Refining tightens the tolerance (nm; steps at the dispersion).
constexpr double kRefineNm[] = {1.5, 1.0, 0.7};
constexpr double kRefineSteps[] = {2.0, 1.5, 1.2};
// Pattern lines and blends sit within a nanometre or two of their places: a small weight against a precise
// line lets them follow the scale without pulling it.
constexpr double kLooseWeight = 0.002;
// A line counts as a blend when another list line without a peak of its own lies within kBlendWidths of the
// peak's width; a peak kBlendBroad times broader than the median of the others is a blend as well.
constexpr double kBlendBroad = 2.0;
// A fitted line between others whose leave-one-out prediction misses by more than this (nm, or steps at the
// dispersion), and by five
// times the median miss, is dropped.
constexpr double kOutlierMiss = 0.5, kOutlierSteps = 2;
constexpr size_t kLeastRecognised = 3;
constexpr double kCoverage = 0.5;
constexpr double kConfirming = 0.6;        // nm
constexpr double kConfirmingPattern = 2.0; // nm: phosphor bands peak where their make puts them
constexpr double kWidthSpread = 2.5;
constexpr double kBlendApart = 2.5;        // nm
constexpr double kVisibleContinuum = 0.25; // of the curve's brightest value
constexpr double kOneSidedContinuum = 30;  // steps: beyond the reach of the dips' continuum
constexpr double kLargestRms = 0.25;       // nm
constexpr double kLargestRmsSteps = 0.25;
// How far a blended peak may lie from where the scale puts its precise line: a loose check, not a place.
constexpr double kLooseCheckNm = 1.0, kLooseCheckWidths = 0.1;

struct Problem {
    const std::vector<double>& curve;
    const std::vector<Peak>& peaks; // ordered by step; Width in steps
    const std::vector<PeakColour>& colours;
    const LineList& lamp;
    double steps; // StepCount
    const AutoCalibrationOptions& options;
    double guessFirst, guessLast;
    double narrowWidth; // steps: the width of the lamp's sharp lines
    // What ranks each peak: its prominence; a dip's depth against the continuum (DipDepths).
    const std::vector<double>& weights;
    double strongest; // the highest weight
    double brightest; // the curve's highest value
};

bool emission(const Problem& problem)
{
    return problem.lamp.Kind == LineKind::Emission;
}

std::vector<size_t> strongestPeaks(const Problem& problem, size_t count)
{
    std::vector<size_t> order(problem.peaks.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return problem.weights[a] > problem.weights[b]; });
    order.resize(std::min(order.size(), count));
    return order;
}

// The width of sharp lines: the lower quartile of the peaks that did not clip, spikes of a sample or so
// (noise, compression) left out.
double narrowWidthOf(const std::vector<Peak>& peaks)
{
    std::vector<double> widths;
    for (const Peak& peak : peaks)
        if (!peak.Clipped && peak.Width >= kSpikeWidth)
            widths.push_back(peak.Width);
    if (widths.empty())
        return 0;
    std::sort(widths.begin(), widths.end());
    return widths[widths.size() / 4];
}

double highestWeight(const std::vector<double>& weights)
{
    double highest = 0;
    for (double weight : weights)
        highest = std::max(highest, weight);
    return highest;
}

bool broad(const Problem& problem, const SearchScale& scale, size_t peak)
{
    const Peak& p = problem.peaks[peak];
    return emission(problem) && !p.Clipped && problem.narrowWidth > 0 &&
           p.Width > kBroadPeak * problem.narrowWidth &&
           (p.Width - problem.narrowWidth) * std::fabs(scale.Slope(p.Step)) > kOwnWidth;
}

double tolerance(const SearchScale& scale, double step, double nm, double steps)
{
    return std::max(nm, steps * std::fabs(scale.Slope(step)));
}

// As tolerance(), and for a band or blend a share of its width: its top lies where its parts put it.
double peakTolerance(const Problem& problem, const SearchScale& scale, size_t peak, double nm, double steps)
{
    const Peak& p = problem.peaks[peak];
    // In a blurred photo neighbours pull peaks by a good part of the blur.
    const double within = tolerance(scale, p.Step, nm, std::max(steps, kBlurShare * problem.narrowWidth));
    if (!broad(problem, scale, peak) && !p.Clipped)
        return within;
    return std::max(within, kBroadShare * p.Width * std::fabs(scale.Slope(p.Step)));
}

// A faint peak (against the strongest) explains a line less surely than a clear one: noise and weak
// neighbours make faint peaks everywhere.
double strength(const Problem& problem, size_t peak)
{
    const Peak& p = problem.peaks[peak];
    if (!emission(problem))
        return std::min(1.0, problem.weights[peak] / (kClearDipShare * problem.strongest));
    const double clear = std::min(1.0, kFaintValue + p.Prominence / (kClearShare * problem.strongest));
    return p.Width < kSpikeWidth && !p.Clipped ? kFaintValue * clear : clear;
}

// Whether the list has too few precise lines to pin a scale (lasers): then its nominal wavelengths do.
bool nominalOnly(const LineList& lamp)
{
    return std::count_if(lamp.Lines.begin(), lamp.Lines.end(),
                         [](const KnownLine& line) { return line.Fit; }) < 2;
}

// Whether another list line lies closer than kCutApart (mercury's yellow pair): such lines share a peak at
// a camera's resolution and count as one.
bool paired(const LineList& lamp, size_t line)
{
    return std::any_of(lamp.Lines.begin(), lamp.Lines.end(), [&](const KnownLine& other) {
        return other.Wavelength != lamp.Lines[line].Wavelength &&
               std::fabs(other.Wavelength - lamp.Lines[line].Wavelength) < kCutApart;
    });
}

// Whether a scale could be the lamp's: steady along the line, a spectroscope's dispersion, within the
// extremes; with the guess, rising or falling as it does and within its tolerance at the anchors.
bool plausible(const Problem& problem, const SearchScale& scale, const double (&at)[2],
               const double (&wavelengths)[2])
{
    const double s0 = scale.Slope(0), s1 = scale.Slope(problem.steps), sm = scale.Slope(problem.steps / 2);
    if (!(s0 * s1 > 0 && s0 * sm > 0))
        return false;
    const double perStep = std::fabs(sm);
    if (!(perStep >= kLeastPerStep && perStep <= kMostPerStep))
        return false;
    const double first = scale(0), last = scale(problem.steps);
    if (!(std::min(first, last) >= problem.options.ExtremeLow &&
          std::max(first, last) <= problem.options.ExtremeHigh))
        return false;
    if (!problem.options.UseGuess)
        return true;
    const double guessPerStep = (problem.guessLast - problem.guessFirst) / problem.steps;
    if (!(guessPerStep * sm > 0))
        return false;
    for (int i = 0; i < 2; ++i)
        if (!(std::fabs(wavelengths[i] - (problem.guessFirst + guessPerStep * at[i])) <=
              problem.options.GuessTolerance))
            return false;
    return true;
}

// The end fields as a weak prior: a scale whose ends lie far from them explains the peaks less surely.
double guessCost(const Problem& problem, double first, double last)
{
    if (!problem.options.UseGuess)
        return 0;
    const double off = std::max(std::fabs(first - problem.guessFirst), std::fabs(last - problem.guessLast)) /
                       problem.options.GuessTolerance;
    return kGuessCost * off * off;
}

struct Hypothesis {
    SearchScale scale;
    double score = -1e300;
    std::vector<int> peakOf; // per list line, -1 where none explains it
};

// The peak nearest a wavelength under the scale, among mapped wavelengths ordered as the peaks.
size_t nearestPeak(const std::vector<double>& mapped, bool rising, double wavelength)
{
    const auto it = rising ? std::lower_bound(mapped.begin(), mapped.end(), wavelength)
                           : std::lower_bound(mapped.begin(), mapped.end(), wavelength, std::greater<>());
    size_t best =
        static_cast<size_t>(std::min(it - mapped.begin(), static_cast<std::ptrdiff_t>(mapped.size()) - 1));
    if (it != mapped.begin() && std::fabs(*(it - 1) - wavelength) < std::fabs(mapped[best] - wavelength))
        best = static_cast<size_t>(it - mapped.begin()) - 1;
    return best;
}

// Whether the continuum is bright enough where the scale puts a wavelength to show its dip: the step found
// from the nearest peak's place and the scale's slope there.
bool dipVisible(const Problem& problem, const SearchScale& scale, const std::vector<double>& mapped,
                size_t nearest, double wavelength)
{
    const double from = problem.peaks[nearest].Step, slope = scale.Slope(from);
    const double step = from + (wavelength - mapped[nearest]) / slope;
    if (!(slope != 0 && step >= 0 && step <= problem.steps))
        return false;
    const size_t at = std::min(static_cast<size_t>(std::lround(step)), problem.curve.size() - 1);
    return problem.curve[at] >= kVisibleContinuum * problem.brightest;
}

// How well a scale explains the peaks: the list lines it puts on a peak of a fitting colour, each worth
// more the closer and the more it is a line to fit on; less the precise lines it puts where no peak is and
// the strongest peaks it leaves unexplained.
Hypothesis evaluate(const Problem& problem, const SearchScale& scale, const std::vector<size_t>& strongest)
{
    Hypothesis h;
    h.scale = scale;
    h.peakOf.assign(problem.lamp.Lines.size(), -1);
    std::vector<double> mapped(problem.peaks.size());
    for (size_t i = 0; i < problem.peaks.size(); ++i)
        mapped[i] = scale(problem.peaks[i].Step);
    const double first = scale(0), last = scale(problem.steps);
    const bool rising = last > first;
    // What each peak explains: the most valuable line it holds (close lines share one).
    std::vector<double> value(problem.peaks.size(), 0);
    std::vector<bool> explained(problem.peaks.size());
    double score = 0;
    for (size_t l = 0; l < problem.lamp.Lines.size(); ++l) {
        const KnownLine& line = problem.lamp.Lines[l];
        if (line.Wavelength < std::min(first, last) || line.Wavelength > std::max(first, last))
            continue;
        const size_t p = nearestPeak(mapped, rising, line.Wavelength);
        const double miss = std::fabs(mapped[p] - line.Wavelength);
        const double within = peakTolerance(problem, scale, p, kSearchNm, kSearchSteps);
        const bool pair = paired(problem.lamp, l);
        if (!(miss < within) || !ColourFits(problem.colours[p], line.Wavelength)) {
            if (line.Fit && emission(problem))
                score -= pair ? kMissingCost / 2 : kMissingCost;
            else if (!emission(problem) && !line.Faint &&
                     dipVisible(problem, scale, mapped, p, line.Wavelength))
                score -= pair ? kMissingDipCost / 2 : kMissingDipCost;
            continue;
        }
        const double worth = (!line.Fit ? emission(problem) ? kPatternValue : kDipPatternValue
                              : broad(problem, scale, p) ? kBlendValue
                                                         : 1) *
                             (pair ? 0.5 : 1) * strength(problem, p) *
                             (1 - (miss / within) * (miss / within));
        h.peakOf[l] = static_cast<int>(p);
        explained[p] = true;
        value[p] = std::max(value[p], worth);
    }
    for (double v : value)
        score += v;
    const double strongestWeight = problem.weights[strongest.front()];
    for (size_t p : strongest)
        if (!explained[p])
            score -= kUnexplainedCost * (kUnexplainedFloor + problem.weights[p] / strongestWeight);
    h.score = score - guessCost(problem, first, last);
    return h;
}

// Whether two hypotheses name the lamp's lines differently: one peak for lines apart, or one precise line
// at peaks apart.
bool conflicting(const Problem& problem, const Hypothesis& a, const Hypothesis& b)
{
    const std::vector<KnownLine>& lines = problem.lamp.Lines;
    for (size_t l = 0; l < lines.size(); ++l) {
        if (a.peakOf[l] < 0)
            continue;
        if (lines[l].Fit && !paired(problem.lamp, l) && b.peakOf[l] >= 0 && b.peakOf[l] != a.peakOf[l])
            return true;
        for (size_t o = 0; o < lines.size(); ++o)
            if (lines[l].Fit && lines[o].Fit && b.peakOf[o] == a.peakOf[l] &&
                std::fabs(lines[o].Wavelength - lines[l].Wavelength) > kCutApart)
                return true;
    }
    return false;
}

using PeakPair = std::pair<size_t, size_t>; // in the order along the line

// Every pair of the strong peaks (given strongest first), each in the order along the line: the pairs in
// that order too, or, where they would anchor more scales than the search tries (a lamp of many lines on a
// noisy curve), the pairs of stronger peaks first.
std::vector<PeakPair> anchorPairs(std::vector<size_t> strong, size_t linePairs)
{
    std::vector<PeakPair> pairs;
    if (strong.size() * (strong.size() - 1) / 2 * linePairs <= kMostAnchors)
        std::sort(strong.begin(), strong.end());
    for (size_t j = 1; j < strong.size(); ++j)
        for (size_t i = 0; i < j; ++i)
            pairs.push_back(std::minmax(strong[i], strong[j]));
    if (strong.size() * (strong.size() - 1) / 2 * linePairs <= kMostAnchors)
        std::sort(pairs.begin(), pairs.end());
    return pairs;
}

struct SearchResult {
    Hypothesis best, rival; // rival: the best one naming the lines otherwise
};

std::vector<Hypothesis> sortedBest(std::vector<Hypothesis> hypotheses)
{
    std::stable_sort(hypotheses.begin(), hypotheses.end(),
                     [](const Hypothesis& a, const Hypothesis& b) { return a.score > b.score; });
    return hypotheses;
}

// Adds the scales through two anchors (a peak taken for a line each) under every lens tried; keeps those
// that score within 3 of the best so far, the best first.
void addAnchored(const Problem& problem, const double (&at)[2], const double (&w)[2],
                 const std::vector<size_t>& strongest, std::vector<Hypothesis>& hypotheses)
{
    for (double bend = 0; bend <= kMostLensBend; bend += kLensBendStep)
        for (double axis : kAxes) {
            const double g = std::sqrt(bend);
            const std::optional<SearchScale> scale =
                AnchoredScale(problem.steps, at[0], w[0], at[1], w[1], g, axis);
            if (!scale || !plausible(problem, *scale, at, w))
                continue;
            Hypothesis h = evaluate(problem, *scale, strongest);
            if (hypotheses.empty() || h.score > hypotheses.front().score - 3)
                hypotheses.push_back(std::move(h));
            if (hypotheses.back().score > hypotheses.front().score)
                std::swap(hypotheses.front(), hypotheses.back());
        }
}

// The hypotheses from each pair of peaks taken for each pair of precise lines far enough apart and of the
// peaks' colours, best first. A lamp of many lines (neon) would try tens of thousands of anchors on a noisy
// curve: at most kMostAnchors are tried, the strongest peaks' pairs first.
std::vector<Hypothesis> anchoredHypotheses(const Problem& problem, const std::vector<PeakPair>& pairs,
                                           const std::vector<size_t>& precise,
                                           const std::vector<size_t>& strongest)
{
    std::vector<Hypothesis> hypotheses;
    size_t anchors = 0;
    for (const auto& [first, second] : pairs)
        for (size_t a : precise)
            for (size_t b : precise) {
                const double at[2] = {problem.peaks[first].Step, problem.peaks[second].Step};
                const double w[2] = {problem.lamp.Lines[a].Wavelength, problem.lamp.Lines[b].Wavelength};
                if (!(std::fabs(w[1] - w[0]) >= kAnchorsApart) || !ColourFits(problem.colours[first], w[0]) ||
                    !ColourFits(problem.colours[second], w[1]))
                    continue;
                if (++anchors > kMostAnchors)
                    return sortedBest(std::move(hypotheses));
                addAnchored(problem, at, w, strongest, hypotheses);
            }
    return sortedBest(std::move(hypotheses));
}

SearchResult search(const Problem& problem)
{
    const std::vector<size_t> strongest = strongestPeaks(problem, kStrongestChecked);
    std::vector<size_t> precise;
    for (size_t l = 0; l < problem.lamp.Lines.size(); ++l)
        if (problem.lamp.Lines[l].Fit)
            precise.push_back(l);
    // A lamp with fewer than two precise lines (lasers) anchors on its nominal ones.
    if (nominalOnly(problem.lamp)) {
        precise.resize(problem.lamp.Lines.size());
        std::iota(precise.begin(), precise.end(), 0);
    }
    const std::vector<Hypothesis> hypotheses = anchoredHypotheses(
        problem, anchorPairs(strongestPeaks(problem, kStrongPeaks), precise.size() * precise.size()), precise,
        strongest);
    SearchResult result;
    if (hypotheses.empty())
        return result;
    result.best = hypotheses.front();
    for (const Hypothesis& h : hypotheses)
        if (conflicting(problem, result.best, h) || conflicting(problem, h, result.best)) {
            result.rival = h;
            break;
        }
    return result;
}

struct Match {
    size_t line, peak;
    double miss; // nm
    bool fit = false;
    // The wavelength fitted on: the line's, or the middle of a doublet that merged into the peak.
    double wavelength = 0;
    std::string name;
};

// The match of a line at a peak.
Match matchOf(const Problem& problem, size_t line, size_t peak, double miss)
{
    const KnownLine& known = problem.lamp.Lines[line];
    return {line, peak, miss, false, known.Wavelength, known.Name};
}

// Each list line takes the nearest free peak of a fitting colour within the tolerance, the closest pairs
// first.
std::vector<Match> assign(const Problem& problem, const SearchScale& scale, double nm, double steps)
{
    std::vector<Match> candidates;
    for (size_t l = 0; l < problem.lamp.Lines.size(); ++l)
        for (size_t p = 0; p < problem.peaks.size(); ++p) {
            const double wavelength = problem.lamp.Lines[l].Wavelength;
            const double miss = std::fabs(scale(problem.peaks[p].Step) - wavelength);
            if (miss <= peakTolerance(problem, scale, p, nm, steps) &&
                ColourFits(problem.colours[p], wavelength))
                candidates.push_back(matchOf(problem, l, p, miss));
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

double widthNm(const Problem& problem, const SearchScale& scale, const Match& m)
{
    const Peak& peak = problem.peaks[m.peak];
    return peak.Width * std::fabs(scale.Slope(peak.Step));
}

// Marks the matches precise enough to fit on: lines the list allows, not blended with a list line that has
// no peak of its own, not broader than the others.
void chooseFitted(const Problem& problem, const SearchScale& scale, std::vector<Match>& matches)
{
    std::vector<bool> hasPeak(problem.lamp.Lines.size());
    std::vector<double> widths;
    for (const Match& m : matches) {
        hasPeak[m.line] = true;
        widths.push_back(widthNm(problem, scale, m));
    }
    std::nth_element(widths.begin(), widths.begin() + static_cast<std::ptrdiff_t>(widths.size() / 2),
                     widths.end());
    const double median = widths.empty() ? 0 : widths[widths.size() / 2];
    // A dip on the steep flank of a spectrum can seem to reach far; its reach for blends is capped.
    const double widest = emission(problem) ? 1e300 : kBlendBroad * median;
    const bool patternOnly = nominalOnly(problem.lamp);
    for (Match& m : matches) {
        const KnownLine& line = problem.lamp.Lines[m.line];
        m.fit = line.Fit || patternOnly;
        m.wavelength = line.Wavelength;
        m.name = line.Name;
        const double centre = scale(problem.peaks[m.peak].Step);
        const double width = std::min(widthNm(problem, scale, m), widest);
        std::vector<size_t> partners;
        bool doublet = true;
        for (size_t o = 0; o < problem.lamp.Lines.size(); ++o)
            if (o != m.line && !hasPeak[o] &&
                std::fabs(problem.lamp.Lines[o].Wavelength - centre) < kBlendWidths * width) {
                partners.push_back(o);
                doublet = doublet && problem.lamp.Lines[o].Fit &&
                          std::fabs(problem.lamp.Lines[o].Wavelength - line.Wavelength) < kDoubletApart;
            }
        if (!partners.empty() && !(doublet && line.Fit))
            m.fit = false;
        // A doublet that no camera resolves (sodium's D lines) is one line at its middle.
        if (!partners.empty() && m.fit) {
            for (size_t o : partners) {
                m.wavelength += problem.lamp.Lines[o].Wavelength;
                m.name += "/" + problem.lamp.Lines[o].Name;
            }
            m.wavelength /= static_cast<double>(partners.size() + 1);
        }
        // Near the line's ends the continuum above a dip is seen from one side only, and the dip moves
        // (calcium's K at a camera's violet end): it marks the pattern only.
        const double step = problem.peaks[m.peak].Step;
        if (!emission(problem) && std::min(step, problem.steps - step) < kOneSidedContinuum)
            m.fit = false;
        // Dips differ in width by nature (calcium's H and K are broad); only lamps' lines share one.
        if (emission(problem) && width > std::max(kBlendBroad * median, median + kOwnWidth) &&
            !problem.peaks[m.peak].Clipped)
            m.fit = false;
        // A spike may mark the pattern, but noise or compression placed it, not the optics.
        if (emission(problem) && problem.peaks[m.peak].Width < kSpikeWidth && !problem.peaks[m.peak].Clipped)
            m.fit = false;
    }
}

// Which matches a scale goes through: those precise enough to fit on, or all, pattern lines and blends
// counting little.
enum class Matches { Fitted, All };

SearchScale fitMatches(const Problem& problem, const std::vector<Match>& matches, Matches which)
{
    std::vector<double> at, wavelengths, weights;
    for (const Match& m : matches)
        if (m.fit || which == Matches::All) {
            at.push_back(problem.peaks[m.peak].Step);
            wavelengths.push_back(m.wavelength);
            weights.push_back(m.fit ? 1 : kLooseWeight);
        }
    return FitSearchScale(problem.steps, at, wavelengths, weights);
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
        const SearchScale scale = fitMatches(problem, matches, Matches::Fitted);
        leave.fit = true;
        misses[f] = std::fabs(scale(step) - leave.wavelength);
    }
    const size_t worst = static_cast<size_t>(std::max_element(misses.begin(), misses.end()) - misses.begin());
    std::vector<double> sorted = misses;
    std::sort(sorted.begin(), sorted.end());
    const double step = problem.peaks[matches[fitted[worst]].peak].Step;
    if (misses[worst] >
            tolerance(fitMatches(problem, matches, Matches::Fitted), step, kOutlierMiss, kOutlierSteps) &&
        misses[worst] > 5 * sorted[sorted.size() / 2])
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

// How many places of the list's lines the scale puts on the line, lines closer than kBlendApart counting
// once; for dips only where the curve is bright enough to show them.
size_t expectedPlaces(const Problem& problem, const SearchScale& scale)
{
    const double brightest = *std::max_element(problem.curve.begin(), problem.curve.end());
    size_t places = 0;
    double previous = -1e300;
    for (const KnownLine& line : problem.lamp.Lines) {
        const double step = StepReaching(scale, problem.steps, line.Wavelength);
        if (std::isnan(step))
            continue;
        const double value =
            problem.curve[std::min(static_cast<size_t>(std::lround(step)), problem.curve.size() - 1)];
        if (!emission(problem) && (line.Faint || !(value >= kVisibleContinuum * brightest)))
            continue;
        if (line.Wavelength - previous >= kBlendApart)
            ++places;
        previous = line.Wavelength;
    }
    return places;
}

double fittedRms(const Problem& problem, const std::vector<Match>& matches, const SearchScale& scale)
{
    double squares = 0;
    size_t count = 0;
    for (const Match& m : matches)
        if (m.fit) {
            const double miss = scale(problem.peaks[m.peak].Step) - m.wavelength;
            squares += miss * miss;
            ++count;
        }
    return count ? std::sqrt(squares / static_cast<double>(count)) : 0;
}

// Whether the lines recognised make the lamp's pattern beyond chance: precise lines at two places at least,
// more lines confirming the scale than the two it needs, half the list's lines within the scale's range,
// half the strongest peaks explained, sharp lines of one width (a lamp's sharp lines all take the
// instrument's width), and small residuals.
bool convincing(const Problem& problem, const std::vector<Match>& matches, const SearchScale& scale)
{
    if (fittedPlaces(problem, matches) < 2 || matches.size() < kLeastRecognised)
        return false;
    double total = 0, explainedProminence = 0;
    for (size_t p : strongestPeaks(problem, kStrongPeaks)) {
        total += problem.weights[p];
        if (std::any_of(matches.begin(), matches.end(), [&](const Match& m) { return m.peak == p; }))
            explainedProminence += problem.weights[p];
    }
    const size_t confirming =
        static_cast<size_t>(std::count_if(matches.begin(), matches.end(), [&](const Match& m) {
            const double miss = std::fabs(scale(problem.peaks[m.peak].Step) - m.wavelength);
            return miss <= (m.fit ? tolerance(scale, problem.peaks[m.peak].Step, kConfirming, 1.0)
                                  : kConfirmingPattern);
        }));
    const size_t expected = expectedPlaces(problem, scale);
    const std::vector<size_t> strongest = strongestPeaks(problem, kStrongestChecked);
    const size_t explained =
        static_cast<size_t>(std::count_if(strongest.begin(), strongest.end(), [&](size_t p) {
            return std::any_of(matches.begin(), matches.end(), [&](const Match& m) { return m.peak == p; });
        }));
    const double rms = fittedRms(problem, matches, scale);
    const double largestRms =
        std::max(kLargestRms, kLargestRmsSteps * std::fabs(scale.Slope(problem.steps / 2)));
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
            const double width = widthNm(problem, scale, m);
            broadest = std::max(broadest, width);
            if (!cut(m))
                narrowest = std::min(narrowest, width);
        }
    const bool oneWidth = !emission(problem) || narrowest == 1e300 ||
                          broadest <= std::max(kWidthSpread * narrowest, narrowest + kOwnWidth);
    // The sun's spectrum holds many more dips than the list names.
    const double share = emission(problem) ? kExplainedShare : kExplainedDipShare;
    // A lamp's brightest line stands out of what lies around it; the bumps of a continuum between its dips
    // do not.
    double contrast = 0;
    for (const Match& m : matches)
        if (m.fit && problem.peaks[m.peak].Height != 0)
            contrast = std::max(contrast,
                                problem.peaks[m.peak].Prominence / std::fabs(problem.peaks[m.peak].Height));
    const bool standsOut = !emission(problem) || contrast >= kLeastContrast;
    return standsOut && explainedProminence >= share * total && confirming >= 3 &&
           matches.size() >= kCoverage * static_cast<double>(expected) && 2 * explained >= strongest.size() &&
           rms <= largestRms && oneWidth;
}

// A precise line of the list inside the span of the fitted ones that the scale was not fitted on, and the
// blended peak it was recognised in, if any.
struct Unfitted {
    size_t line;
    const Match* blend = nullptr;
};

std::vector<Unfitted> unfittedLines(const Problem& problem, const std::vector<Match>& matches,
                                    const SearchScale& scale)
{
    double first = 1e300, last = -1e300;
    for (const Match& m : matches)
        if (m.fit) {
            first = std::min(first, problem.lamp.Lines[m.line].Wavelength);
            last = std::max(last, problem.lamp.Lines[m.line].Wavelength);
        }
    std::vector<Unfitted> result;
    for (size_t l = 0; l < problem.lamp.Lines.size(); ++l) {
        const KnownLine& line = problem.lamp.Lines[l];
        // A close pair (mercury's yellow lines) merges at a camera's resolution in sharp photos as well.
        const bool paired =
            std::any_of(problem.lamp.Lines.begin(), problem.lamp.Lines.end(), [&](const KnownLine& other) {
                return other.Fit && other.Wavelength != line.Wavelength &&
                       std::fabs(other.Wavelength - line.Wavelength) < kCutApart;
            });
        if (!line.Fit || paired || !(line.Wavelength > first && line.Wavelength < last))
            continue;
        auto found =
            std::find_if(matches.begin(), matches.end(), [&](const Match& m) { return m.line == l; });
        if (found != matches.end() && found->fit)
            continue;
        // Or the peak of a pattern line beside it that holds it as well (terbium's band and mercury's line).
        if (found == matches.end())
            found = std::find_if(matches.begin(), matches.end(), [&](const Match& m) {
                return !m.fit && std::fabs(scale(problem.peaks[m.peak].Step) - line.Wavelength) <
                                     kBlendWidths * widthNm(problem, scale, m);
            });
        result.push_back({l, found != matches.end() ? &*found : nullptr});
    }
    return result;
}

// How far the blended peak lies beyond the lines it holds (its own and the list's lines without a peak of
// their own within its width), nm; infinite without one.
double blendMiss(const Problem& problem, const SearchScale& scale, const std::vector<Match>& matches,
                 const Unfitted& unfitted)
{
    if (!unfitted.blend)
        return 1e300;
    const double centre = scale(problem.peaks[unfitted.blend->peak].Step);
    const double width = widthNm(problem, scale, *unfitted.blend);
    double low = problem.lamp.Lines[unfitted.line].Wavelength, high = low;
    for (size_t o = 0; o < problem.lamp.Lines.size(); ++o) {
        const double wavelength = problem.lamp.Lines[o].Wavelength;
        const bool hasPeak = std::any_of(matches.begin(), matches.end(), [&](const Match& m) {
            return m.line == o && m.peak != unfitted.blend->peak;
        });
        if (!hasPeak && std::fabs(wavelength - centre) < kBlendWidths * width) {
            low = std::min(low, wavelength);
            high = std::max(high, wavelength);
        }
    }
    return centre < low ? low - centre : centre > high ? centre - high : 0;
}

double looseTolerance(const Problem& problem, const SearchScale& scale, const Unfitted& unfitted)
{
    if (!unfitted.blend)
        return 0;
    return std::max(kLooseCheckNm, kLooseCheckWidths * widthNm(problem, scale, *unfitted.blend));
}

std::string lineNames(const std::vector<Match>& matches, bool fitted)
{
    std::string names;
    for (const Match& m : matches)
        if (m.fit == fitted)
            names += (names.empty() ? "" : ", ") + GermanNumber(m.wavelength, 1);
    return names;
}

// "Hg 546,1 nm": the lines that only blends showed.
std::string blendNames(const Problem& problem, const std::vector<Unfitted>& unfitted)
{
    std::string names;
    for (const Unfitted& u : unfitted)
        names += (names.empty() ? "" : ", ") + problem.lamp.Lines[u.line].Name + " " +
                 GermanNumber(problem.lamp.Lines[u.line].Wavelength, 1) + " nm";
    return names;
}

[[noreturn]] void notChecked(const Problem& problem, const std::vector<Match>& matches,
                             const std::vector<Unfitted>& unchecked, double miss)
{
    std::string unresolved;
    for (const Unfitted& u : unchecked)
        unresolved += (unresolved.empty() ? "" : ", ") + problem.lamp.Lines[u.line].Name + " " +
                      GermanNumber(problem.lamp.Lines[u.line].Wavelength, 1);
    const bool several = unchecked.size() > 1;
    throw InputError(
        "Automatische Kalibrierung: von der Lampe „" + problem.lamp.DisplayName +
        "“ sind nur die Linien bei " + lineNames(matches, true) + " nm scharf zu erkennen; " + unresolved +
        " nm " + (several ? "zeigen" : "zeigt") +
        " keine eigene scharfe Spitze (mit Nachbarlinien verschmolzen), und die verschmolzene Spitze liegt " +
        (miss < 1e300 ? GermanNumber(miss, 2) + " nm neben der Skala" : "nicht bei der Skala") +
        ": die Zuordnung ist unsicher. Bitte das Spektrum schärfer aufnehmen oder Punkte von Hand setzen.");
}

[[noreturn]] void notRecognised(const LineList& lamp, const std::string& detail = {})
{
    throw InputError("Automatische Kalibrierung: die Linien der Lampe „" + lamp.DisplayName +
                     "“ sind im Spektrum nicht zu erkennen" + detail +
                     ". Bitte die Messlinie über das ganze Spektrum legen" +
                     " und die Wellenlängen der Enden grob angeben.");
}

// "435,8 nm bei Schritt 193" for each precise line a hypothesis finds.
std::string hypothesisText(const Problem& problem, const Hypothesis& h, const TMeasureParams& line)
{
    std::string text;
    for (size_t l = 0; l < problem.lamp.Lines.size(); ++l)
        if (h.peakOf[l] >= 0 && problem.lamp.Lines[l].Fit) {
            const PicturePoint point =
                SampledStepPoint(line, problem.peaks[static_cast<size_t>(h.peakOf[l])].Step);
            text += (text.empty() ? "" : ", ") + GermanNumber(problem.lamp.Lines[l].Wavelength, 1) +
                    " nm bei x=" + GermanNumber(point.X, 0) + " y=" + GermanNumber(point.Y, 0);
        }
    return text;
}

// For the sun, whose dips are many: what the likeliest identification found, that a user may set points by
// hand there.
std::string likeliest(const Problem& problem, const Hypothesis& h, const TMeasureParams& line)
{
    const std::string found = hypothesisText(problem, h, line);
    return found.empty() ? std::string()
                         : " (am ehesten " + found + ", doch zu wenige Linien an tiefen Einsenkungen)";
}

[[noreturn]] void ambiguous(const Problem& problem, const SearchResult& found, const TMeasureParams& line)
{
    notRecognised(problem.lamp, ": zwei Zuordnungen passen fast gleich gut (" +
                                    hypothesisText(problem, found.best, line) + "; oder " +
                                    hypothesisText(problem, found.rival, line) +
                                    "), die Zuordnung ist mehrdeutig");
}

// The hypothesis's own matches: each line at the peak it found, a peak shared by close lines kept by the
// nearest.
std::vector<Match> hypothesisMatches(const Problem& problem, const Hypothesis& h)
{
    std::vector<Match> matches;
    for (size_t l = 0; l < h.peakOf.size(); ++l) {
        if (h.peakOf[l] < 0)
            continue;
        const size_t p = static_cast<size_t>(h.peakOf[l]);
        const double miss = std::fabs(h.scale(problem.peaks[p].Step) - problem.lamp.Lines[l].Wavelength);
        const auto shared =
            std::find_if(matches.begin(), matches.end(), [&](const Match& m) { return m.peak == p; });
        if (shared == matches.end())
            matches.push_back(matchOf(problem, l, p, miss));
        else if (miss < shared->miss)
            *shared = matchOf(problem, l, p, miss);
    }
    return matches;
}

// The scale through the hypothesis's lines, then through the lines it puts within tightening tolerances.
std::vector<Match> refine(const Problem& problem, const Hypothesis& h, SearchScale& scale)
{
    scale = h.scale;
    std::vector<Match> matches = hypothesisMatches(problem, h);
    chooseFitted(problem, scale, matches);
    if (fittedCount(matches) >= 2)
        scale = fitMatches(problem, matches, Matches::All);
    for (size_t i = 0; i < std::size(kRefineNm); ++i) {
        std::vector<Match> tighter = assign(problem, scale, kRefineNm[i], kRefineSteps[i]);
        chooseFitted(problem, scale, tighter);
        // Tightening must not lose a line fitted on: the scale would follow the rest away from it.
        const bool keeps = std::all_of(matches.begin(), matches.end(), [&](const Match& m) {
            return !m.fit || std::any_of(tighter.begin(), tighter.end(), [&](const Match& t) {
                return t.fit && t.line == m.line && t.peak == m.peak;
            });
        });
        if (fittedPlaces(problem, tighter) < 2 || !keeps)
            break;
        matches = std::move(tighter);
        scale = fitMatches(problem, matches, Matches::All);
    }
    chooseFitted(problem, scale, matches);
    dropOutlier(problem, matches);
    if (fittedCount(matches) >= 2)
        scale = fitMatches(problem, matches, Matches::All);
    return matches;
}

// A dip's bottom tells no colour by the light above it: dips take any colour.
std::vector<PeakColour> coloursOf(const std::vector<Peak>& peaks, const AutoCalibrationOptions& options,
                                  size_t steps, bool dips)
{
    if (dips)
        return std::vector<PeakColour>(peaks.size(), PeakColour::Unknown);
    return PeakColours(peaks, options.Clipped.Curves, steps);
}

std::vector<double> prominences(const std::vector<Peak>& peaks)
{
    std::vector<double> result;
    for (const Peak& peak : peaks)
        result.push_back(peak.Prominence);
    return result;
}

// A sharp line of the list that merged with the band beside it (its match, or the band's where it has none)
// moves to its own narrow peak inside the merged one and is fitted on there: the merged top lies where the
// band pulled it. Whether any moved.
bool placeBesideBands(const Problem& problem, std::vector<Peak>& peaks, const SearchScale& scale,
                      std::vector<Match>& matches)
{
    const StepWavelength wavelength = [&scale](double step) { return scale(step); };
    bool placed = false;
    for (size_t l = 0; l < problem.lamp.Lines.size(); ++l) {
        const KnownLine& line = problem.lamp.Lines[l];
        if (!(line.Band > 0))
            continue;
        auto m =
            std::find_if(matches.begin(), matches.end(), [&](const Match& match) { return match.line == l; });
        if (m == matches.end())
            m = std::find_if(matches.begin(), matches.end(), [&](const Match& match) {
                return problem.lamp.Lines[match.line].Wavelength == line.Band;
            });
        if (m == matches.end())
            continue;
        Peak& peak = peaks[m->peak];
        const std::optional<NarrowComponent> own = LineBesideBand(
            problem.options.Clipped.Curves, peak.Step, peak.Width, problem.narrowWidth, line, wavelength);
        if (!own)
            continue;
        peak.Step = peak.Wavelength = own->Step;
        peak.Width = own->Width;
        peak.Sample = static_cast<size_t>(std::lround(own->Step));
        *m = matchOf(problem, l, m->peak, std::fabs(scale(own->Step) - line.Wavelength));
        m->fit = true;
        placed = true;
    }
    return placed;
}

} // namespace

AutoCalibrationResult AutoCalibrate(const std::vector<double>& curve, const TMeasureParams& line,
                                    const LineList& lamp, const AutoCalibrationOptions& options)
{
    PeakOptions peakOptions;
    peakOptions.Dips = lamp.Kind == LineKind::Absorption;
    // Dips are sought in the channels' summed light where the channels are known (ChannelLight).
    const std::vector<double> light =
        peakOptions.Dips ? ChannelLight(options.Clipped.Curves, curve.size()) : std::vector<double>{};
    const std::vector<double>& sought = light.empty() ? curve : light;
    peakOptions.EncodedFullScale = light.empty() ? options.EncodedFullScale : 0;
    const StepWavelength identity = [](double step) { return step; };
    std::vector<Peak> peaks = FindPeaks(sought, identity, peakOptions);
    if (!peakOptions.Dips)
        PlaceClippedPeaks(peaks, options.Clipped, identity);
    const std::vector<PeakColour> colours = coloursOf(peaks, options, curve.size(), peakOptions.Dips);
    const std::vector<double> weights =
        peakOptions.Dips ? DipDepths(sought, peaks, peakOptions.EncodedFullScale) : prominences(peaks);
    const Problem problem{sought,
                          peaks,
                          colours,
                          lamp,
                          static_cast<double>(line.StepCount),
                          options,
                          line.LS,
                          line.LE,
                          narrowWidthOf(peaks),
                          weights,
                          highestWeight(weights),
                          sought.empty() ? 0 : *std::max_element(sought.begin(), sought.end())};
    if (peaks.size() < 3 || lamp.Lines.size() < 3 || line.StepCount < 2)
        notRecognised(lamp);

    const SearchResult found = search(problem);
    if (found.best.peakOf.empty())
        notRecognised(lamp);
    SearchScale scale = found.best.scale;
    std::vector<Match> matches = refine(problem, found.best, scale);
    if (!convincing(problem, matches, scale))
        notRecognised(lamp, emission(problem) ? std::string() : likeliest(problem, found.best, line));
    if (!found.rival.peakOf.empty() && found.rival.score >= kAmbiguous * found.best.score)
        ambiguous(problem, found, line);
    if (placeBesideBands(problem, peaks, scale, matches))
        scale = fitMatches(problem, matches, Matches::All);

    // Blurred lines: a precise line between the fitted ones that only shows in a blend checks the scale
    // loosely; where the fitted lines pin few places it also joins them, the scale needs its place.
    const std::vector<Unfitted> unfitted = unfittedLines(problem, matches, scale);
    double worstMiss = 0;
    for (const Unfitted& u : unfitted)
        worstMiss =
            std::max(worstMiss, blendMiss(problem, scale, matches, u) - looseTolerance(problem, scale, u));
    for (const Unfitted& u : unfitted)
        if (!u.blend)
            notRecognised(
                lamp, ": " + lamp.Lines[u.line].Name + " " + GermanNumber(lamp.Lines[u.line].Wavelength, 1) +
                          " nm fehlt zwischen den erkannten Linien " + lineNames(matches, true) + " nm");
    if (!unfitted.empty() && worstMiss > 0) {
        double miss = 0;
        for (const Unfitted& u : unfitted)
            miss = std::max(miss, blendMiss(problem, scale, matches, u));
        notChecked(problem, matches, unfitted, miss);
    }
    std::string notice;
    std::vector<CalibrationPoint> points;
    for (const Match& m : matches)
        if (m.fit) {
            const PicturePoint point = SampledStepPoint(line, problem.peaks[m.peak].Step);
            points.push_back({point.X, point.Y, m.wavelength});
        }
    const size_t places = fittedPlaces(problem, matches);
    AutoCalibrationResult result;
    ModelChoice model = options.Model;
    if (places < 3 && !unfitted.empty() && model.Model == CalibrationModel::Automatic) {
        // Two sharp lines and a blend between them that agrees: the physical model's prior bends the scale
        // between the two as a grating and a lens do, closer than a straight line or the blend's own place.
        model.Model = CalibrationModel::Physical;
        notice = "Nur " + std::to_string(places) + " Linien scharf erkannt (" + lineNames(matches, true) +
                 " nm); die Skala folgt dazwischen dem Modell von Gitter und Objektiv, geprüft an " +
                 blendNames(problem, unfitted) + " in einer verschmolzenen Spitze.";
    } else if (places < 3 && !emission(problem) && fittedCount(matches) < matches.size() &&
               model.Model == CalibrationModel::Automatic) {
        // The sun's pattern lines (G, b, E2 …) bear out the scale between and beyond two precise ones, which
        // bends as a grating and a lens bend it, not straight.
        model.Model = CalibrationModel::Physical;
        notice = "Nur " + std::to_string(places) + " Linien scharf erkannt (" + lineNames(matches, true) +
                 " nm); die Skala folgt dem Modell von Gitter und Objektiv, bestätigt von den Linien bei " +
                 lineNames(matches, false) + " nm.";
    } else if (places < 3) {
        notice = "Nur " + std::to_string(places) + " Linien erkannt (" + lineNames(matches, true) +
                 " nm): lineare Skala, jenseits der Linien ungenau.";
    }
    if (nominalOnly(lamp))
        notice += std::string(notice.empty() ? "" : " ") + "Die Skala folgt den Nennwellenlängen (" +
                  lineNames(matches, true) + " nm), die um einige Nanometer abweichen können.";
    if (model.Model == CalibrationModel::Polynomial)
        model.Degree = std::min(model.Degree, static_cast<int>(places) - 1);
    result.Fit = FitCalibration(points, line, model);
    result.Notice = notice;
    result.Fit.Notice = notice;
    const StepWavelength wavelength = CalibratedStepWavelength(result.Fit, line);
    for (const Match& m : matches) {
        IdentifiedLine identified{
            {m.wavelength, m.name, lamp.Lines[m.line].Fit}, problem.peaks[m.peak], m.fit};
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
