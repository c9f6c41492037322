#pragma once

#include "measure/raster/Bitmap32.h"
#include "picture/RasterCodec.h"

#include <QImage>

namespace fm {

// The Qt Gui part of picture decoding and encoding, linked into the window and built as the command line's
// module farbmesser-qtimage.
const RasterCodec& QtRasterCodec();

// A read-only QImage (Format_RGB32) over the bitmap's pixels, keeping them alive; a null image for an empty
// bitmap.
QImage PictureImage(const Bitmap32& bitmap);

} // namespace fm
