#pragma once

#include "measure/calibration/DispersionModel.h"

#include <optional>
#include <vector>

namespace fm {

// A wavelength scale over the profile steps of a measurement line while its lamp's lines are sought: the
// physical model of grating and lens (DispersionModel) in t = (step - Middle) / Half.
struct SearchScale {
    double Middle = 0, Half = 1;
    DispersionModel Model;

    double operator()(double step) const;
    double Slope(double step) const; // nm per step
};

// The scale that puts two wavelengths at two steps of a line of `steps` steps, with light falling square onto
// the grating and the lens axis at `axis` (in t) and the lens `g` (Half / focal length) given: two anchors
// and the prior pin the rest. None where the anchors cannot be met so (the same step twice, a grating finer
// than the light it diffracts).
std::optional<SearchScale> AnchoredScale(double steps, double firstStep, double firstWavelength,
                                         double secondStep, double secondWavelength, double g, double axis);

// The physical model through wavelengths at steps, weighted (1 for a line placed to a fraction of a pixel),
// with the prior of FitDispersionModel and the lens axis in the middle of the line.
SearchScale FitSearchScale(double steps, const std::vector<double>& at,
                           const std::vector<double>& wavelengths, const std::vector<double>& weights);

} // namespace fm
