// DecodePicture on any bytes under a raster name: a picture of RGB32 pixels, no picture, or a UserError; and
// the same for a strip of it, which a JPEG decodes by skipping and cropping.
#include "FuzzInput.h"
#include "QtSetup.h"
#include "common/UserError.h"
#include "picture/DecodePicture.h"
#include "picture/PictureErrors.h"

#include <QImage>
#include <QString>

#include <sys/mman.h>
#include <unistd.h>

namespace {

int g_file = -1;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fm::fuzz::StartGuiApplication();
    // 16 MiB of pixels: large pictures only cost time.
    fm::LimitPictureBytes(qint64(16) << 20);
    // The decoder takes a file name: a file in memory, rewritten for every input, spares the disk.
    g_file = ::memfd_create("picture", MFD_CLOEXEC);
    if (g_file < 0)
        fm::fuzz::Fail("memfd_create");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (::ftruncate(g_file, 0) != 0 || (size > 0 && ::pwrite(g_file, data, size, 0) != ssize_t(size)))
        fm::fuzz::Fail("writing the picture file");
    const QString name = QStringLiteral("/proc/self/fd/%1").arg(g_file);
    try {
        fm::Bitmap32 bitmap;
        QImage picture;
        int missingFromRow = -1;
        const bool decoded = fm::DecodePictureInto(name, bitmap, &picture, &missingFromRow);
        fm::fuzz::Check(decoded == !bitmap.Empty(), "the result and the bitmap disagree");
        fm::fuzz::Check(missingFromRow < bitmap.Height(), "a cut below the picture");
        fm::fuzz::Check(picture.isNull() || picture.format() == QImage::Format_RGB32, "not RGB32");
    } catch (const fm::UserError&) {
    }
    try {
        using Point = fm::PictureRegion::Point;
        const fm::PictureRegion strip =
            fm::PictureRegion::Around({{Point{1, 5}, Point{40, 30}, Point{36, 36}, Point{-3, 11}}}, 2);
        fm::Bitmap32 part;
        int missingFromRow = -1;
        const bool decoded = fm::DecodePictureRegion(name, strip, part, &missingFromRow);
        fm::fuzz::Check(decoded == !part.Empty(), "the region's result and the bitmap disagree");
        fm::fuzz::Check(missingFromRow < part.Height(), "a cut below the picture");
        // The same strip kept compactly, as the command line measures it: the same outcome and pixels.
        fm::Bitmap32 compact;
        int compactMissingFromRow = -1;
        fm::fuzz::Check(fm::DecodePictureStrip(name, strip, compact, &compactMissingFromRow) == decoded,
                        "the compact strip's result differs");
        fm::fuzz::Check(compactMissingFromRow == missingFromRow, "the compact strip's cut differs");
        fm::fuzz::Check(compact.Width() == part.Width() && compact.Height() == part.Height(),
                        "the compact strip's size differs");
        for (int y = 0; y < part.Height(); ++y)
            for (int x = 0; x < part.Width(); ++x)
                fm::fuzz::Check(compact.Pixel(x, y) == part.Pixel(x, y), "the compact strip's pixels differ");
    } catch (const fm::UserError&) {
    }
    return 0;
}
