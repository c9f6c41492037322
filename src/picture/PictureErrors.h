#pragma once

#include <QString>

namespace fm {

// Throws UserError "Das Bild %1 ist zu groß (%2 × %3 Pixel)." for a picture that would need more than 2 GiB.
[[noreturn]] void ThrowPictureTooLarge(const QString& fileName, qint64 width, qint64 height);

// Whether a picture of this size needs more than the 2 GiB that one bitmap may take.
bool PictureTooLarge(qint64 width, qint64 height);

} // namespace fm
