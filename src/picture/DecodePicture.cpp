#include "picture/DecodePicture.h"

#include "common/UserError.h"
#include "picture/JpegDecoder.h"
#include "picture/MetafileName.h"
#include "picture/PngDecoder.h"
#include "picture/RasterCodec.h"
#include "picture/RawFile.h"
#include "picture/RegionFill.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fm {

namespace {

// The reason in the user's language, as the system would give it in a German Windows.
QString ReasonText(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("Zugriff verweigert");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("Zu viele offene Dateien");
    case EIO:
        return QStringLiteral("E/A-Gerätefehler");
    case ENOMEM:
        return QStringLiteral("Nicht genügend Speicher verfügbar");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("Die Datei wird von einem anderen Prozess verwendet");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

[[noreturn]] void ThrowCannotOpen(const QString& fileName, const QString& reason)
{
    throw UserError(
        QStringLiteral("Datei %1 kann nicht geöffnet werden. %2").arg(fileName, reason).toStdString());
}

bool IsOtherThanFile(const QByteArray& path)
{
    struct stat status {};
    return ::stat(path.constData(), &status) == 0 && !S_ISREG(status.st_mode);
}

// Opens a regular file for reading. False when the name gives no file (missing, a folder, a device, pipe
// or socket); throws when the file exists but cannot be opened.
bool OpenPictureFile(const QString& fileName, QFile& file)
{
    const QByteArray path = QFile::encodeName(fileName);
    if (path.isEmpty())
        return false;
    // Non-blocking, so that a named pipe does not wait for a writer.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR || error == ELOOP || error == ENAMETOOLONG ||
            IsOtherThanFile(path))
            return false;
        ThrowCannotOpen(fileName, ReasonText(error));
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return false;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        ThrowCannotOpen(fileName, file.errorString());
    }
    return true;
}

// JPEG through our own decoder, which can skip what the region does not need and tells where a cut file
// ends; a PNG's region through ours, which stops below it; camera raw files through LibRaw in the raw helper
// (a preview only where the whole picture is asked for); every other format, the JPEGs and PNGs they leave
// (CMYK; 16-bit, interlaced, damaged) and the TIFF files that are no raw files through Qt's readers.
bool DecodeRaster(QFile& file, const QString& fileName, const PictureRegion& region, RegionStore store,
                  Bitmap32& bitmap, int* missingFromRow)
{
    const QByteArray head = file.peek(16);
    // A whole PNG stays with Qt's reader, which the window has always used.
    if (LooksLikePng(head) && !region.IsEverything() &&
        DecodePng(file, fileName, region, bitmap, store) == PngOutcome::Decoded)
        return true;
    if (LooksLikeJpeg(head)) {
        const JpegDecoding decoded = DecodeJpeg(file, fileName, region, bitmap, store);
        if (decoded.outcome != JpegOutcome::Unhandled) {
            if (missingFromRow)
                *missingFromRow = decoded.missingFromRow;
            return decoded.outcome == JpegOutcome::Decoded;
        }
        bitmap = Bitmap32();
    }
    RawOutcome raw = RawOutcome::NotRaw;
    if (LooksLikeRawContainer(head)) {
        raw = ReadRawFile(fileName, region, bitmap);
        if (raw == RawOutcome::Read)
            return true;
        // A damaged raw file is no other picture, even where its thumbnail might be read as one.
        if (raw == RawOutcome::Damaged || !LooksLikeTiff(head))
            ThrowRawFailure(fileName, raw);
    }
    if (!TheRasterCodec().decodeRaster(file, fileName, bitmap)) {
        if (raw == RawOutcome::NoHelper)
            ThrowRawFailure(fileName, raw);
        return false;
    }
    if (!region.IsEverything())
        bitmap = KeepRegion(bitmap, region, store);
    return true;
}

bool DecodePicture(const QString& fileName, const PictureRegion& region, RegionStore store, Bitmap32& bitmap,
                   int* missingFromRow)
{
    if (missingFromRow)
        *missingFromRow = -1;
    Bitmap32 decoded;
    {
        QFile file;
        if (!OpenPictureFile(fileName, file)) {
            bitmap = Bitmap32();
            return false;
        }
        if (!IsMetafileName(fileName)) {
            if (!DecodeRaster(file, fileName, region, store, decoded, missingFromRow)) {
                bitmap = Bitmap32();
                return false;
            }
        } else {
            const QByteArray data = file.readAll();
            if (file.error() != QFileDevice::NoError)
                ThrowCannotOpen(fileName, file.errorString());
            TheRasterCodec().drawMetafile(data, decoded);
            if (!region.IsEverything())
                decoded = KeepRegion(decoded, region, store);
        }
    }
    bitmap = std::move(decoded);
    return true;
}

} // namespace

bool DecodePictureRegion(const QString& fileName, const PictureRegion& region, Bitmap32& bitmap,
                         int* missingFromRow)
{
    return DecodePicture(fileName, region, RegionStore::Sparse, bitmap, missingFromRow);
}

bool DecodePictureStrip(const QString& fileName, const PictureRegion& region, Bitmap32& bitmap,
                        int* missingFromRow)
{
    return DecodePicture(fileName, region, RegionStore::Compact, bitmap, missingFromRow);
}

} // namespace fm
