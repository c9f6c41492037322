#pragma once

#include <QString>

namespace fm {

// Throws UserError "Das Bild %1 ist zu groß (%2 × %3 Pixel)." for a picture that would need more than 2 GiB.
[[noreturn]] void ThrowPictureTooLarge(const QString& fileName, qint64 width, qint64 height);

// Whether a picture of this size needs more than the 2 GiB that one bitmap may take.
bool PictureTooLarge(qint64 width, qint64 height);

// Lowers that limit for the whole process. For the fuzz targets: a few hundred bytes of JPEG may rightly
// describe a picture of gigabytes, whose decoding takes seconds and tells nothing new.
void LimitPictureBytes(qint64 bytes);

} // namespace fm
