#pragma once

#include "measure/raster/Bitmap32.h"
#include "measure/raster/PictureRegion.h"
#include "picture/RegionFill.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace fm {

// How decoding a PNG's region went.
enum class PngOutcome {
    Decoded,   // the bitmap holds the region's pixels
    Unhandled, // a kind of PNG, or a damaged one, left to Qt's reader; the device is where it was
};

// Whether the bytes start like a PNG file.
bool LooksLikePng(const QByteArray& start);

// Decodes the rows of a PNG that the region needs into a sparse bitmap of the picture's size whose other
// pixels are 0 (or a compact one, as `store` says), with the pixels that Qt's reader and the program's
// conversion give: decoding stops after the region's last row, and only the region's pixels are kept. The
// rest of the file is still read for its chunks' CRCs and its end, so that a file cut or damaged below the
// region is left to Qt's reader, which decides as it always has; so is any file whose kind or chunks we do
// not read exactly as Qt does. Throws UserError "Das Bild %1 ist zu groß" like the other decoders for a
// picture beyond 2 GiB.
PngOutcome DecodePng(QIODevice& device, const QString& fileName, const PictureRegion& region,
                     Bitmap32& bitmap, RegionStore store = RegionStore::Sparse);

} // namespace fm
