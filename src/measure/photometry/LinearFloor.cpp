#include "measure/photometry/LinearFloor.h"

#include "measure/raster/Srgb.h"

#include <cmath>

namespace fm {

double LinearReferenceFloor(double peak, float limitFraction, double fullScale)
{
    if (!(peak > 0) || !std::isfinite(peak))
        return peak * static_cast<double>(limitFraction);
    const double scale = fullScale > 0 && std::isfinite(fullScale) ? fullScale : peak;
    const double code = static_cast<double>(limitFraction) * SrgbEncode(peak / scale);
    return scale * SrgbDecode(code);
}

} // namespace fm
