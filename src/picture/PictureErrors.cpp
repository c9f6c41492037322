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

bool PictureTooLarge(qint64 width, qint64 height)
{
    return width * height * 4 > (qint64(1) << 31);
}

} // namespace fm
