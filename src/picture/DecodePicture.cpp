#include "picture/DecodePicture.h"

#include "common/UserError.h"
#include "picture/JpegDecoder.h"
#include "picture/MetafileProcess.h"

#include <QFile>
#include <QImageReader>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace fm {

namespace {

constexpr qint64 kMaxPictureBytes = qint64(1) << 31;
constexpr int kAllocationLimitMegabytes = 2048;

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

[[noreturn]] void ThrowTooLarge(const QString& fileName, QSize size)
{
    throw UserError(QStringLiteral("Das Bild %1 ist zu groß (%2 × %3 Pixel).")
                        .arg(fileName)
                        .arg(size.width())
                        .arg(size.height())
                        .toStdString());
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

// Qt refuses images above 256 MB by default; a 100-megapixel photo needs more. Our own size check comes
// first, so the limit only guards handlers that cannot tell the size in advance. The limit is one setting
// for the whole process: pictures decoded at once on several threads share it, and the last one done puts
// the previous value back.
class AllocationLimit {
public:
    explicit AllocationLimit(int megabytes)
    {
        const std::lock_guard lock(Mutex());
        if (Holders()++ == 0) {
            Previous() = QImageReader::allocationLimit();
            QImageReader::setAllocationLimit(megabytes);
        }
    }
    ~AllocationLimit()
    {
        const std::lock_guard lock(Mutex());
        if (--Holders() == 0)
            QImageReader::setAllocationLimit(Previous());
    }
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;

private:
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static int& Holders()
    {
        static int holders = 0;
        return holders;
    }
    static int& Previous()
    {
        static int previous = 0;
        return previous;
    }
};

// out = premultiplied channel + (255 - alpha): the pixel drawn over white.
void BlendOverWhite(QImage& image)
{
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y) {
        auto* pixel = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const quint32 cover = 255 - (pixel[x] >> 24);
            pixel[x] = (pixel[x] + cover * 0x010101u) | 0xFF000000u;
        }
    }
    image.reinterpretAsFormat(QImage::Format_RGB32);
}

// Decoders hand most opaque pictures over as RGB32 already (JPEG always), so this is usually free.
void MakeOpaque(QImage& image)
{
    if (image.hasAlphaChannel())
        BlendOverWhite(image);
    else
        image.convertTo(QImage::Format_RGB32);
}

bool PrepareReader(QImageReader& reader, const QString& fileName)
{
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
    if (!reader.canRead())
        return false;
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() * 4 > kMaxPictureBytes)
        ThrowTooLarge(fileName, size);
    return true;
}

// Some decoders (BMP, PNG, PBM, PPM) report success for a truncated file and leave the rows they could not
// read as they found the memory. Given a picture of the right size and format they fill it instead, so the
// missing part comes out white, as on the white bitmap the picture is drawn on.
void PrepareTarget(QImage& image)
{
    if (image.depth() >= 16)
        image.fill(Qt::white);
    else
        image.fill(0);
}

// Gives the bitmap the picture's size and pixels with alpha 255; a null picture empties the bitmap.
void FillBitmap(const QImage& picture, Bitmap32& bitmap)
{
    if (picture.isNull()) {
        bitmap.SetSize(0, 0);
        return;
    }
    const QImage rgb =
        picture.format() == QImage::Format_RGB32 ? picture : picture.convertToFormat(QImage::Format_RGB32);
    const int width = rgb.width();
    bitmap.SetSize(width, rgb.height());
    for (int y = 0; y < rgb.height(); ++y) {
        uint32_t* row = bitmap.Bits() + static_cast<size_t>(y) * width;
        std::memcpy(row, rgb.constScanLine(y), static_cast<size_t>(width) * sizeof(uint32_t));
        for (int x = 0; x < width; ++x)
            row[x] |= 0xFF000000u;
    }
}

// A decoder that reports RGB32 ahead (JPEG in colour, opaque PNG, BMP) gets
// an image over the bitmap's own pixels to decode into; any other, or one that allocates after all, goes the
// way through a copy.
bool DecodeRasterInto(QFile& file, const QString& fileName, Bitmap32& bitmap)
{
    QImageReader reader(&file);
    if (!PrepareReader(reader, fileName))
        return false;
    const QSize size = reader.size();
    // The JPEG decoder writes every row of a picture that it reports as read, truncated or not, and writes
    // them opaque: its picture needs neither the white ground nor the alpha pass below.
    const bool jpeg = reader.format() == "jpeg";
    QImage image;
    {
        AllocationLimit limit(kAllocationLimitMegabytes);
        if (size.isValid() && !size.isEmpty() && reader.imageFormat() == QImage::Format_RGB32) {
            bitmap.SetSize(size.width(), size.height());
            image = QImage(reinterpret_cast<uchar*>(bitmap.Bits()), size.width(), size.height(),
                           qsizetype(size.width()) * 4, QImage::Format_RGB32);
            if (!jpeg)
                PrepareTarget(image);
        } else if (size.isValid() && reader.imageFormat() != QImage::Format_Invalid) {
            image = QImage(size, reader.imageFormat());
            PrepareTarget(image);
        }
        if (!reader.read(&image) || image.isNull())
            return false;
    }
    if (!bitmap.Empty() && image.constBits() == reinterpret_cast<const uchar*>(bitmap.ConstBits()) &&
        image.size() == size && image.format() == QImage::Format_RGB32) {
        image = QImage();
        if (jpeg)
            return true;
        uint32_t* pixels = bitmap.Bits();
        const size_t count = static_cast<size_t>(bitmap.Width()) * static_cast<size_t>(bitmap.Height());
        for (size_t i = 0; i < count; ++i)
            pixels[i] |= 0xFF000000u;
        return true;
    }
    MakeOpaque(image);
    FillBitmap(image, bitmap);
    return true;
}

// Only the region's pixels of a whole picture, in a sparse bitmap of its size.
Bitmap32 KeepRegion(const Bitmap32& whole, const PictureRegion& region)
{
    Bitmap32 kept;
    kept.SetSize(whole.Width(), whole.Height(), PageUse::Sparse);
    const PixelSpan rows = region.Rows(whole.Height());
    if (rows.Empty())
        return kept;
    uint32_t* bits = kept.Bits();
    const uint32_t* source = whole.ConstBits();
    const auto width = static_cast<size_t>(whole.Width());
    for (int y = rows.first; y <= rows.last; ++y) {
        const PixelSpan span = region.Columns(y, whole.Width());
        if (!span.Empty())
            std::copy(source + y * width + span.first, source + y * width + span.last + 1,
                      bits + y * width + span.first);
    }
    return kept;
}

// JPEG through our own decoder, which can skip what the region does not need and tells where a cut file
// ends; every other format, and the JPEGs it leaves (CMYK), through Qt's readers.
bool DecodeRaster(QFile& file, const QString& fileName, const PictureRegion& region, Bitmap32& bitmap,
                  int* missingFromRow)
{
    if (LooksLikeJpeg(file.peek(3))) {
        const JpegDecoding decoded = DecodeJpeg(file, fileName, region, bitmap);
        if (decoded.outcome != JpegOutcome::Unhandled) {
            if (missingFromRow)
                *missingFromRow = decoded.missingFromRow;
            return decoded.outcome == JpegOutcome::Decoded;
        }
        bitmap = Bitmap32();
    }
    if (!DecodeRasterInto(file, fileName, bitmap))
        return false;
    if (!region.IsEverything())
        bitmap = KeepRegion(bitmap, region);
    return true;
}

void ReleaseSharedPixels(void* info)
{
    delete static_cast<std::shared_ptr<const uint32_t>*>(info);
}

bool DecodePicture(const QString& fileName, const PictureRegion& region, Bitmap32& bitmap,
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
            if (!DecodeRaster(file, fileName, region, decoded, missingFromRow)) {
                bitmap = Bitmap32();
                return false;
            }
        } else {
            const QByteArray data = file.readAll();
            if (file.error() != QFileDevice::NoError)
                ThrowCannotOpen(fileName, file.errorString());
            const QImage image = RenderMetafile(data);
            if (image.isNull()) {
                bitmap = Bitmap32();
                return false;
            }
            FillBitmap(image, decoded);
            if (!region.IsEverything())
                decoded = KeepRegion(decoded, region);
        }
    }
    bitmap = std::move(decoded);
    return true;
}

} // namespace

bool DecodePictureInto(const QString& fileName, Bitmap32& bitmap, QImage* picture, int* missingFromRow)
{
    if (picture)
        *picture = QImage();
    if (!DecodePicture(fileName, PictureRegion::Everything(), bitmap, missingFromRow))
        return false;
    if (picture) {
        // The image keeps the pixels alive; its data being read-only, a write to it would copy them first.
        auto* keep = new std::shared_ptr<const uint32_t>(bitmap.SharedPixels());
        *picture = QImage(reinterpret_cast<const uchar*>(keep->get()), bitmap.Width(), bitmap.Height(),
                          qsizetype(bitmap.Width()) * 4, QImage::Format_RGB32, ReleaseSharedPixels, keep);
    }
    return true;
}

bool DecodePictureRegion(const QString& fileName, const PictureRegion& region, Bitmap32& bitmap,
                         int* missingFromRow)
{
    return DecodePicture(fileName, region, bitmap, missingFromRow);
}

} // namespace fm
