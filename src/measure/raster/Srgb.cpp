#include "measure/raster/Srgb.h"

#include <algorithm>
#include <cmath>

namespace fm {

double SrgbDecode(double code)
{
    return code <= 0.04045 ? code / 12.92 : std::pow((code + 0.055) / 1.055, 2.4);
}

double SrgbEncode(double light)
{
    return light <= 0.0031308 ? 12.92 * light : 1.055 * std::pow(light, 1 / 2.4) - 0.055;
}

double CodeLight(double code)
{
    return SrgbDecode(std::clamp(code, 0.0, 255.0) / 255);
}

} // namespace fm
