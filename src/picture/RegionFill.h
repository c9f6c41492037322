#pragma once

#include "measure/raster/Bitmap32.h"
#include "measure/raster/PictureRegion.h"

namespace fm {

// Whether the region's pixels fill at least half of its rows in a picture of this width. A strip along the
// rows takes most of each of its rows, so a sparse bitmap gets their memory at once, cheaper than a fault
// per page; a steep strip takes a little of every row, so it gets each row's part by itself.
bool FillsMostOfItsRows(const PictureRegion& region, PixelSpan rows, int width);

// How a decoder keeps a region's pixels: in a sparse bitmap of the picture's size (0 elsewhere), or in a
// compact one that holds only each row's part (Bitmap32::Compact), for a measurement that reads a strip.
enum class RegionStore { Sparse, Compact };

// Sizes the bitmap for the region's pixels of a picture of this size, all of them zero.
void SizeForRegion(Bitmap32& bitmap, int width, int height, const PictureRegion& region, RegionStore store);

// Only the region's pixels of a whole picture, kept as the store says.
Bitmap32 KeepRegion(const Bitmap32& whole, const PictureRegion& region, RegionStore store);

} // namespace fm
