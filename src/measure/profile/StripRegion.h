#pragma once

#include "measure/params/TMeasureParams.h"
#include "measure/raster/PictureRegion.h"

namespace fm {

// The pixels that the profile along the line reads, in any of its kinds (plain, linear light, saturation
// marks, the peaks that calibration finds): every sample lies within the strip from start to end, HalfWidth
// normals to either side; the slack covers the rounding of sample positions.
PictureRegion StripRegion(const TMeasureParams& params);

} // namespace fm
