/*
 * Builds the too-large error and holds the process-wide byte limit that PictureTooLarge checks at
 * 4 bytes per pixel.
 */
#include "picture/PictureErrors.h"

#include "common/UserError.h"

namespace fm {

void ThrowPictureTooLarge(const QString& fileName, qint64 width, qint64 height)
{
    throw UserError(QStringLiteral("Das Bild %1 ist zu groß (%2 × %3 Pixel).")
                        .arg(fileName)
                        .arg(width)
                        .arg(height)
                        .toStdString());
}

namespace {

qint64 g_pictureBytes = qint64(1) << 31;

} // namespace

bool PictureTooLarge(qint64 width, qint64 height)
{
    // 32768 × 16384 needs exactly 2 GiB and passes; one more row fails.
    return width * height * 4 > g_pictureBytes;
}

void LimitPictureBytes(qint64 bytes)
{
    g_pictureBytes = bytes;
}

} // namespace fm
