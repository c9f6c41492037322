#pragma once

#include "measure/Profile.h"

#include <vector>

namespace fm {

// Samples the bitmap with SampleAt at exactly the positions the profile samples and marks, per position, the
// channels that were 255 in any sample (clipped pixels; an isolated 255 pixel next to a darker one samples
// below 255 and is not marked). Returns no marks when the profile would be refused as too large.
SaturationMarks ComputeSaturation(const Bitmap32& display, const TMeasureParams& params);

struct WavelengthRange {
    double from = 0; // from <= to
    double to = 0;
};

// The runs of marked positions as wavelength ranges, positions paired with the curve's points by index. Each
// run reaches halfway to the neighbouring positions, so that a single marked position has a width.
std::vector<WavelengthRange> SaturatedRanges(const Series& curve, const SaturationMarks& marks);

} // namespace fm
