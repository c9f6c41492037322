// Our PNG decoder on any bytes, against Qt's reader: it never reads or writes out of bounds nor hangs, and
// what it decodes is what Qt's whole decode gives in the region. The first byte picks the region and whether
// the chunks' CRCs are made right first, so that changed bytes reach the inflate rather than stop at a CRC.
#include "FuzzInput.h"
#include "QtSetup.h"
#include "common/UserError.h"
#include "picture/Crc32.h"
#include "picture/DecodePicture.h"
#include "picture/PictureErrors.h"
#include "picture/PngDecoder.h"

#include <QFile>
#include <QString>

#include <array>
#include <optional>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

int g_file = -1;

uint32_t Big32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

void MakeCrcsRight(std::vector<uint8_t>& png)
{
    size_t at = 8;
    while (at + 12 <= png.size()) {
        const uint32_t length = Big32(png.data() + at);
        if (length > png.size() - at - 12)
            return;
        const uint32_t crc = fm::Crc32(0, png.data() + at + 4, length + 4);
        for (int i = 0; i < 4; ++i)
            png[at + 8 + length + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
        at += 12 + length;
    }
}

fm::PictureRegion RegionFor(uint8_t choice)
{
    using Point = fm::PictureRegion::Point;
    switch (choice % 4) {
    case 0: // everything, as a region: the decode runs to the stream's end
        return fm::PictureRegion::Around({{Point{-1, -1}, Point{1e6, -1}, Point{1e6, 1e6}, Point{-1, 1e6}}},
                                         0);
    case 1:
        return fm::PictureRegion::Around({{Point{0, 2}, Point{40, 2}, Point{40, 4}, Point{0, 4}}}, 1);
    case 2:
        return fm::PictureRegion::Around({{Point{1, 5}, Point{40, 30}, Point{36, 36}, Point{-3, 11}}}, 2);
    default:
        return fm::PictureRegion::Around({{Point{0, 100}, Point{9, 100}, Point{9, 101}, Point{0, 101}}}, 0);
    }
}

bool Reaches(const fm::PictureRegion& region, int height)
{
    const fm::PixelSpan rows = region.Rows(height);
    return !rows.Empty() && rows.last == height - 1;
}

void Compare(const QString& name, const fm::PictureRegion& region, const fm::Bitmap32& part)
{
    fm::Bitmap32 whole;
    bool decoded = false;
    try {
        decoded = fm::DecodePictureInto(name, whole);
    } catch (const fm::UserError&) {
    }
    if (!decoded) {
        // Damage in the data beyond the rows read is not seen.
        fm::fuzz::Check(!Reaches(region, part.Height()), "decoded what Qt refuses");
        return;
    }
    fm::fuzz::Check(whole.Width() == part.Width() && whole.Height() == part.Height(),
                    "another size than Qt's");
    const fm::PixelSpan rows = region.Rows(part.Height());
    for (int y = 0; y < part.Height(); ++y) {
        const fm::PixelSpan columns = region.Columns(y, part.Width());
        for (int x = 0; x < part.Width(); ++x) {
            const bool inside = y >= rows.first && y <= rows.last && x >= columns.first && x <= columns.last;
            fm::fuzz::Check(part.Pixel(x, y) == (inside ? whole.Pixel(x, y) : 0u), "another pixel than Qt's");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fm::fuzz::StartGuiApplication();
    fm::LimitPictureBytes(qint64(16) << 20);
    g_file = ::memfd_create("png", MFD_CLOEXEC);
    if (g_file < 0)
        fm::fuzz::Fail("memfd_create");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t choice = data[0];
    std::vector<uint8_t> png(data + 1, data + size);
    if ((choice & 0x80) == 0)
        MakeCrcsRight(png);
    if (::ftruncate(g_file, 0) != 0 ||
        (!png.empty() && ::pwrite(g_file, png.data(), png.size(), 0) != ssize_t(png.size())))
        fm::fuzz::Fail("writing the picture file");
    const QString name = QStringLiteral("/proc/self/fd/%1").arg(g_file);
    const fm::PictureRegion region = RegionFor(choice);
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        fm::fuzz::Fail("opening the picture file");
    // Into a sparse bitmap and a compact one, as the command line measures: the same outcome either way.
    std::optional<fm::PngOutcome> first;
    for (const fm::RegionStore store : {fm::RegionStore::Sparse, fm::RegionStore::Compact}) {
        try {
            fm::Bitmap32 part;
            const fm::PngOutcome outcome = fm::DecodePng(file, name, region, part, store);
            fm::fuzz::Check(!first || *first == outcome, "the compact store's outcome differs");
            first = outcome;
            if (outcome == fm::PngOutcome::Decoded)
                Compare(name, region, part);
            else
                fm::fuzz::Check(part.Empty() && file.pos() == 0, "a file left to Qt was not put back");
        } catch (const fm::UserError&) {
        }
        if (!file.seek(0))
            fm::fuzz::Fail("rewinding the picture file");
    }
    return 0;
}
