#include "picture/QtRaster.h"

#include "picture/DecodePicture.h"
#include "picture/MetafileProcess.h"
#include "picture/PictureErrors.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <cstring>
#include <memory>
#include <mutex>

namespace fm {

namespace {

constexpr int kAllocationLimitMegabytes = 2048;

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
    if (size.isValid() && PictureTooLarge(size.width(), size.height()))
        ThrowPictureTooLarge(fileName, size.width(), size.height());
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

void ReleaseSharedPixels(void* info)
{
    delete static_cast<std::shared_ptr<const uint32_t>*>(info);
}

void DrawMetafile(const QByteArray& data, Bitmap32& bitmap)
{
    FillBitmap(RenderMetafile(data), bitmap);
}

bool EncodePng(const Bitmap32& bitmap, std::string& bytes)
{
    // A view onto the bitmap's own pixels, no copy; the bitmap's layout is Qt's 0xAARRGGBB.
    QImage image(reinterpret_cast<const uchar*>(bitmap.Bits()), bitmap.Width(), bitmap.Height(),
                 static_cast<qsizetype>(bitmap.Width()) * 4, QImage::Format_RGB32);
    // 96 dpi, as the file has always said: a new image takes the screen's resolution, which differs with the
    // application that runs (none at all in the command line).
    constexpr int kDotsPerMeter = 3780;
    image.setDotsPerMeterX(kDotsPerMeter);
    image.setDotsPerMeterY(kDotsPerMeter);
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        return false;
    bytes = encoded.toStdString();
    return true;
}

} // namespace

QImage PictureImage(const Bitmap32& bitmap)
{
    if (bitmap.Empty())
        return {};
    // The image keeps the pixels alive; its data being read-only, a write to it would copy them first.
    auto* keep = new std::shared_ptr<const uint32_t>(bitmap.SharedPixels());
    return QImage(reinterpret_cast<const uchar*>(keep->get()), bitmap.Width(), bitmap.Height(),
                  qsizetype(bitmap.Width()) * 4, QImage::Format_RGB32, ReleaseSharedPixels, keep);
}

bool DecodePictureInto(const QString& fileName, Bitmap32& bitmap, QImage* picture, int* missingFromRow)
{
    if (picture)
        *picture = QImage();
    if (!DecodePictureRegion(fileName, PictureRegion::Everything(), bitmap, missingFromRow))
        return false;
    if (picture)
        *picture = PictureImage(bitmap);
    return true;
}

const RasterCodec& QtRasterCodec()
{
    static const RasterCodec codec{DecodeRasterInto, DrawMetafile, EncodePng};
    return codec;
}

} // namespace fm

// The entry that the program's own lookup finds when this part is linked in, and dlsym finds in the module.
extern "C" __attribute__((visibility("default"))) const fm::RasterCodec* farbmesser_raster_codec()
{
    return &fm::QtRasterCodec();
}
