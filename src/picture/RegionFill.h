#pragma once

#include "measure/raster/PictureRegion.h"

namespace fm {

// Whether the region's pixels fill at least half of its rows in a picture of this width. A strip along the
// rows takes most of each of its rows, so a sparse bitmap gets their memory at once, cheaper than a fault
// per page; a steep strip takes a little of every row, so it gets each row's part by itself.
bool FillsMostOfItsRows(const PictureRegion& region, PixelSpan rows, int width);

} // namespace fm
