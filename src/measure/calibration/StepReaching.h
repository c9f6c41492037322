#pragma once

#include <cmath>

namespace fm {

// The fractional step (0 .. lastStep) at which a scale that rises or falls steadily along a line reaches
// `wavelength`; NaN beyond the line's ends. `scale` maps a step to a wavelength.
template <typename Scale> double StepReaching(const Scale& scale, double lastStep, double wavelength)
{
    double low = 0, high = lastStep;
    const bool rising = scale(high) > scale(low);
    if ((wavelength - scale(low)) * (wavelength - scale(high)) > 0)
        return std::nan("");
    // Bisection to the last bit a double holds over such a span.
    for (int i = 0; i < 60; ++i) {
        const double middle = (low + high) / 2;
        ((scale(middle) < wavelength) == rising ? low : high) = middle;
    }
    return (low + high) / 2;
}

} // namespace fm
