#include "measure/NearestLinePosition.h"

#include <cmath>

namespace fm {

LinePosition NearestLinePosition(const TMeasureParams& params, double x, double y)
{
    const int64_t n = params.StepCount;
    const long double dx = static_cast<long double>(params.XE) - params.XS;
    const long double dy = static_cast<long double>(params.YE) - params.YS;
    const long double lengthSquared = dx * dx + dy * dy;
    long double t = 0;
    if (lengthSquared > 0 && std::isfinite(lengthSquared))
        t = ((x - static_cast<long double>(params.XS)) * dx +
             (y - static_cast<long double>(params.YS)) * dy) /
            lengthSquared;
    if (!(t >= 0)) // also NaN
        t = 0;
    if (t > 1)
        t = 1;

    LinePosition position;
    position.index = n > 0 ? static_cast<int64_t>(std::nearbyint(t * n)) : 0;
    if (n <= 0)
        return position;
    const long double steps = static_cast<long double>(n);
    const long double before = static_cast<long double>(n - position.index);
    const long double after = static_cast<long double>(position.index);
    position.x = static_cast<float>((before * params.XS + after * params.XE) / steps);
    position.y = static_cast<float>((before * params.YS + after * params.YE) / steps);
    position.wavelength = static_cast<float>((before * params.LS + after * params.LE) / steps);
    return position;
}

} // namespace fm
