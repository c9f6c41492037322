#include "measure/profile/LineWarning.h"

#include <algorithm>
#include <cmath>

namespace fm {

namespace {

// Whether the strip's bounding box misses the picture: then no sample can fall into it.
bool wholeStripOutside(const TMeasureParams& p, int width, int height)
{
    const double reach = std::abs(static_cast<double>(p.Width)) / 2 + 1;
    const double left = std::min(p.XS, p.XE) - reach;
    const double right = std::max(p.XS, p.XE) + reach;
    const double top = std::min(p.YS, p.YE) - reach;
    const double bottom = std::max(p.YS, p.YE) + reach;
    return right < 0 || bottom < 0 || left >= width || top >= height;
}

// A position samples the pixels around it; beyond the last pixel's centre it takes in the black outside.
bool offPicture(double x, double y, int width, int height)
{
    return !(x >= 0 && y >= 0 && x <= width - 1 && y <= height - 1);
}

} // namespace

std::string LineWarning(const TMeasureParams& params, int pictureWidth, int pictureHeight)
{
    if (params.Width < 0)
        return "Die Streifenbreite ist negativ: es wird nichts gemessen, jeder Wert ist -0";
    if (params.XS == params.XE && params.YS == params.YE)
        return "Die Messlinie hat die Länge 0: jede Zeile misst denselben Punkt";
    if (pictureWidth > 0 && pictureHeight > 0 && wholeStripOutside(params, pictureWidth, pictureHeight))
        return "Die Messlinie liegt ganz außerhalb des Bildes: jeder Wert ist 0";
    return {};
}

std::string LineBeyondPictureNotice(const TMeasureParams& params, int pictureWidth, int pictureHeight)
{
    if (pictureWidth <= 0 || pictureHeight <= 0 || !LineWarning(params, pictureWidth, pictureHeight).empty())
        return {};
    const int64_t steps = params.StepCount;
    // The positions off the picture lie at the line's ends: only those stretches are counted.
    int64_t off = 0;
    for (int64_t i = 0; i <= steps; ++i) {
        if (!offPicture(StepValue(params.XS, params.XE, i, steps), StepValue(params.YS, params.YE, i, steps),
                        pictureWidth, pictureHeight))
            break;
        ++off;
    }
    if (off == steps + 1)
        return {};
    for (int64_t i = steps; i > 0; --i) {
        if (!offPicture(StepValue(params.XS, params.XE, i, steps), StepValue(params.YS, params.YE, i, steps),
                        pictureWidth, pictureHeight))
            break;
        ++off;
    }
    if (off == 0)
        return {};
    return "Die Messlinie reicht über das Bild (" + std::to_string(pictureWidth) + " × " +
           std::to_string(pictureHeight) + " Pixel) hinaus: an " + std::to_string(off) + " von " +
           std::to_string(steps + 1) + " Stellen misst sie nichts";
}

} // namespace fm
