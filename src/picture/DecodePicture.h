#pragma once

#include "measure/raster/Bitmap32.h"
#include "measure/raster/PictureRegion.h"

#include <QString>

class QImage;

namespace fm {

// Decodes a picture file into the bitmap: its size and pixels with alpha 255 (blue in bits 0-7, red in
// 16-23), or an empty bitmap and false when the file gives no picture: no such file, a folder, a format that
// no decoder knows, damaged or empty data. Decodes straight into the bitmap where the decoder allows it, so
// that a large photo is held once. `picture`, when given, receives a read-only QImage
// (QImage::Format_RGB32) that shares the bitmap's pixels, or a null QImage.
//
// A name ending in ".wmf" or ".emf" (any case) is read as a Windows metafile and drawn antialiased at its
// own size on white; every other file goes to the raster decoders, which tell the format from the content.
// Partly transparent pixels are blended over white.
//
// Throws UserError "Datei %s kann nicht geöffnet werden. %s" for an existing file that cannot be opened
// for reading, "Metadatei ist ungültig" for a metafile name whose content is not a usable metafile, and
// "Das Bild %1 ist zu groß (%2 × %3 Pixel)." for a picture that would need more than 2 GiB.
//
// `missingFromRow`, when given, receives the row from which a picture whose data ends early is fill rather
// than the photo (0 when the cut spoils all of it, as in a progressive JPEG), or -1 for a complete one.
bool DecodePictureInto(const QString& fileName, Bitmap32& bitmap, QImage* picture = nullptr,
                       int* missingFromRow = nullptr);

// The same for the pixels of a region only: the bitmap has the picture's size and is sparse, holding the
// region's pixels and 0 elsewhere. A JPEG and most PNG files are decoded only as far as the region needs;
// other formats are decoded whole and then only the region is kept.
bool DecodePictureRegion(const QString& fileName, const PictureRegion& region, Bitmap32& bitmap,
                         int* missingFromRow = nullptr);

// The same pixels of a region in a compact bitmap (Bitmap32::Compact) that holds only each row's part of the
// region, for a measurement: a steep strip across a large photo then takes the strip's memory. The whole
// picture, as DecodePictureInto gives it, for a region of everything.
bool DecodePictureStrip(const QString& fileName, const PictureRegion& region, Bitmap32& bitmap,
                        int* missingFromRow = nullptr);

} // namespace fm
