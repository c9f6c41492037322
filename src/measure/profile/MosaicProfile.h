#pragma once

#include "measure/params/TMeasureParams.h"
#include "measure/profile/MeasureResult.h"
#include "measure/raster/Mosaic.h"

namespace fm {

// The absolute profile of a camera's raw photosites, undemosaiced: R, G, B and All at the positions and
// wavelengths of ComputeProfile, each the strip's light on a linear 0-255 scale (white level 255). Every
// sample point across the strip reads each position of the colour filter pattern as its own lattice,
// interpolated linearly at the point (nearest lattice row or column at the picture's edges); a colour is the
// mean of its lattices (both greens of a Bayer pattern), its black level subtracted, so a channel averages
// the photosites of its colour around the strip without borrowing light from the others. Samples off the
// picture count 0, as in ComputeProfile. With `saturation` a position's channel is marked where a photosite
// that a sample read reached the white level. Same bounds on the work (UserError) and threads as
// ComputeProfile; the result does not depend on the threads.
MeasureResult ComputeMosaicProfile(const Mosaic& mosaic, const TMeasureParams& params, int threads = 0,
                                   bool saturation = false);

} // namespace fm
