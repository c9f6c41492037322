#pragma once

#include "measure/Bitmap32.h"

#include <QImage>
#include <QString>

namespace fm {

// Decodes a picture file into a QImage in QImage::Format_RGB32 (0xFFRRGGBB, the layout of Bitmap32 with
// alpha 255), or a null QImage when the file gives no picture: no such file, a folder, a format that no
// decoder knows, damaged or empty data.
//
// A name ending in ".wmf" or ".emf" (any case) is read as a Windows metafile and drawn antialiased at its
// own size on white; every other file goes to the raster decoders, which tell the format from the content.
// Partly transparent pixels are blended over white.
//
// Throws UserError "Datei %s kann nicht geöffnet werden. %s" for an existing file that cannot be opened
// for reading, "Metadatei ist ungültig" for a metafile name whose content is not a usable metafile, and
// "Das Bild %1 ist zu groß (%2 × %3 Pixel)." for a picture that would need more than 2 GiB.
QImage DecodePicture(const QString& fileName);

// Gives the bitmap the picture's size and pixels with alpha 255; a null picture empties the bitmap.
void FillBitmap(const QImage& picture, Bitmap32& bitmap);

// DecodePicture followed by FillBitmap, with the same result and errors, but decoding straight into the
// bitmap where the decoder allows it, so that a large photo is held once. `picture`, when given, receives a
// read-only QImage (QImage::Format_RGB32) that shares the bitmap's pixels, or a null QImage. False, with an
// empty bitmap, when the file gives no picture.
bool DecodePictureInto(const QString& fileName, Bitmap32& bitmap, QImage* picture = nullptr);

} // namespace fm
