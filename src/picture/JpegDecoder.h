#pragma once

#include "measure/raster/Bitmap32.h"
#include "measure/raster/PictureRegion.h"
#include "picture/RegionFill.h"

#include <QIODevice>
#include <QString>

namespace fm {

// How decoding a JPEG went.
enum class JpegOutcome {
    Decoded,   // the bitmap holds the picture, or the region's pixels of it
    Unhandled, // a JPEG of a kind left to Qt's decoder (CMYK); the device is where it was
    Failed,    // no picture: damaged data
};

struct JpegDecoding {
    JpegOutcome outcome = JpegOutcome::Failed;
    // The data ended before the picture did: the rows from here on are grey fill, not the photo. -1 when
    // complete; 0 for a progressive picture that the cut spoils throughout.
    int missingFromRow = -1;
};

// Whether the bytes start like a JPEG file.
bool LooksLikeJpeg(const QByteArray& start);

// Decodes a JPEG from the device into the bitmap with the same pixels as Qt's reader gives (alpha 255).
// With a region, only the rows and columns it holds are decoded, into a sparse bitmap of the picture's
// size whose other pixels are 0 (or a compact one, as `store` says): rows above the region are skipped,
// decoding stops below it when the data is complete, and columns outside it are not transformed. Throws
// UserError "Das Bild %1 ist zu groß" like the other decoders for a picture beyond 2 GiB.
JpegDecoding DecodeJpeg(QIODevice& device, const QString& fileName, const PictureRegion& region,
                        Bitmap32& bitmap, RegionStore store = RegionStore::Sparse);

} // namespace fm
