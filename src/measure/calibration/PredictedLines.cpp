#include "measure/calibration/PredictedLines.h"

#include "measure/calibration/CalibrationPicking.h"
#include "measure/calibration/StepReaching.h"
#include "measure/params/GermanNumber.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace fm {

namespace {

bool foundNear(const StepWavelength& scale, const std::vector<Peak>& peaks, double wavelength)
{
    return std::any_of(peaks.begin(), peaks.end(), [&](const Peak& peak) {
        return std::fabs(scale(peak.Step) - wavelength) <= CalibrationPicking::kOfferWithin;
    });
}

std::string tenthNm(double wavelength)
{
    return GermanNumber(wavelength, 1) + " nm";
}

} // namespace

std::vector<PredictedLine> PredictLines(const Calibration& fit, const TMeasureParams& line,
                                        const StepWavelength& shown, const std::vector<Peak>& peaks,
                                        const LineList& lamp)
{
    std::vector<PredictedLine> predicted;
    if (!RunsAlong(fit, line))
        return predicted;
    const StepWavelength scale = CalibratedStepWavelength(fit, line);
    const double last = line.StepCount;
    for (const KnownLine& known : lamp.Lines) {
        const double step = StepReaching(scale, last, known.Wavelength);
        if (std::isnan(step))
            continue;
        predicted.push_back({known, step, shown(step), foundNear(scale, peaks, known.Wavelength)});
    }
    return predicted;
}

std::string ExtrapolationWarning(const Calibration& fit, const TMeasureParams& line)
{
    if (fit.Points.size() < 2 || !RunsAlong(fit, line))
        return {};
    // Along the fit's axis, in pixels: where the points lie and where the line's ends are.
    double lowest = std::numeric_limits<double>::infinity(), highest = -lowest;
    for (const CalibrationPoint& point : fit.Points) {
        const double u = AxisPosition(fit, point.X, point.Y);
        lowest = std::min(lowest, u);
        highest = std::max(highest, u);
    }
    const double start = AxisPosition(fit, line.XS, line.YS), end = AxisPosition(fit, line.XE, line.YE);
    const double span = highest - lowest;
    const double reach = std::max({lowest - std::min(start, end), std::max(start, end) - highest, 0.0});
    if (span <= 0 || reach <= span / 2)
        return {};
    const StepWavelength scale = CalibratedStepWavelength(fit, line);
    const double first = scale(0), last = scale(line.StepCount);
    double pointLow = std::numeric_limits<double>::infinity(), pointHigh = -pointLow;
    for (const CalibrationPoint& point : fit.Points) {
        pointLow = std::min(pointLow, point.Wavelength);
        pointHigh = std::max(pointHigh, point.Wavelength);
    }
    return "Die Skala reicht weit über die Punkte hinaus: sie liegen zwischen " + tenthNm(pointLow) +
           " und " + tenthNm(pointHigh) + ", die Messlinie reicht von " + tenthNm(std::min(first, last)) +
           " bis " + tenthNm(std::max(first, last)) +
           ". Dort ist die Skala nur hochgerechnet; Punkte nahe den Enden "
           "machen sie sicher.";
}

} // namespace fm
