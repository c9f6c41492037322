#include "measure/profile/StripRegion.h"

#include <algorithm>

namespace fm {

namespace {

// Sample positions are rounded to float and then to 1/256 pixel; two pixels cover that many times over.
constexpr double kSlack = 2.0;

} // namespace

PictureRegion StripRegion(const TMeasureParams& params)
{
    const double half = std::max<double>(params.HalfWidth, 0.0);
    const double nx = static_cast<double>(params.NormalX) * half;
    const double ny = static_cast<double>(params.NormalY) * half;
    const double xs = params.XS;
    const double ys = params.YS;
    const double xe = params.XE;
    const double ye = params.YE;
    return PictureRegion::Around(
        {{{xs - nx, ys - ny}, {xe - nx, ye - ny}, {xe + nx, ye + ny}, {xs + nx, ys + ny}}}, kSlack);
}

} // namespace fm
