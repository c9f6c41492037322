#include "measure/calibration/SearchScale.h"

#include <algorithm>
#include <cmath>

namespace fm {

namespace {

SearchScale frameOf(double steps)
{
    SearchScale scale;
    scale.Middle = steps / 2;
    scale.Half = std::max(steps / 2, 1e-9);
    return scale;
}

// The model's two columns besides the base with Bend = G² Base (sin θi = 0): 1 + G² c2 and c3.
void anchorColumns(double x, double g, double& base, double& rise)
{
    const double s = g * x, r = std::sqrt(1 + s * s);
    base = 1 - g * g * x * x / (r * (1 + r));
    rise = x / r;
}

} // namespace

double SearchScale::operator()(double step) const
{
    return static_cast<double>(Model.Wavelength((step - Middle) / Half));
}

double SearchScale::Slope(double step) const
{
    return static_cast<double>(Model.Slope((step - Middle) / Half)) / Half;
}

std::optional<SearchScale> AnchoredScale(double steps, double firstStep, double firstWavelength,
                                         double secondStep, double secondWavelength, double g, double axis)
{
    SearchScale scale = frameOf(steps);
    double a1, b1, a2, b2;
    anchorColumns((firstStep - scale.Middle) / scale.Half - axis, g, a1, b1);
    anchorColumns((secondStep - scale.Middle) / scale.Half - axis, g, a2, b2);
    const double determinant = a1 * b2 - a2 * b1;
    if (!(std::fabs(determinant) > 1e-12))
        return std::nullopt;
    const double base = (firstWavelength * b2 - secondWavelength * b1) / determinant;
    const double rise = (a1 * secondWavelength - a2 * firstWavelength) / determinant;
    scale.Model.Axis = axis;
    scale.Model.G = g;
    scale.Model.Base = base;
    scale.Model.Bend = g * g * base;
    scale.Model.Rise = rise;
    // The first order reaches no wavelength beyond the grooves' spacing.
    if (g > 0 && !(scale.Model.Spacing() > std::max(firstWavelength, secondWavelength)))
        return std::nullopt;
    if (!std::isfinite(base) || !std::isfinite(rise))
        return std::nullopt;
    return scale;
}

SearchScale FitSearchScale(double steps, const std::vector<double>& at,
                           const std::vector<double>& wavelengths, const std::vector<double>& weights)
{
    SearchScale scale = frameOf(steps);
    std::vector<double> t;
    for (double step : at)
        t.push_back((step - scale.Middle) / scale.Half);
    const std::vector<long double> w(weights.begin(), weights.end());
    scale.Model = FitDispersionModel(t, wavelengths, w, DispersionFrame{0, -1, 1});
    return scale;
}

} // namespace fm
