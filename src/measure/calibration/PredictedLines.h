#pragma once

#include "measure/calibration/Calibration.h"
#include "measure/calibration/LineLists.h"
#include "measure/calibration/Peaks.h"
#include "measure/params/TMeasureParams.h"

#include <string>
#include <vector>

namespace fm {

// Where a fit puts one of the lamp's lines on the measurement line.
struct PredictedLine {
    KnownLine Line;
    double Step = 0; // fractional profile step
    double ShownWavelength =
        0;              // where the chart shows that step: through the scale the peaks were found with
    bool Found = false; // a found peak lies within CalibrationPicking::kOfferWithin nm of it, by the fit
};

// The lamp's lines that `fit` puts between the ends of `line`, in the order of the list. A user sees at a
// glance whether a calibration is plausible: the lamp's other lines should sit on peaks too. `shown` maps a
// step to the chart's wavelength.
std::vector<PredictedLine> PredictLines(const Calibration& fit, const TMeasureParams& line,
                                        const StepWavelength& shown, const std::vector<Peak>& peaks,
                                        const LineList& lamp);

// A warning (German) where the line reaches beyond the fit's outermost points by more than half their span:
// there the scale is extrapolated and a few tenths of a nanometre off at the points may grow to nanometres.
// Empty where the points cover the line well enough.
std::string ExtrapolationWarning(const Calibration& fit, const TMeasureParams& line);

} // namespace fm
