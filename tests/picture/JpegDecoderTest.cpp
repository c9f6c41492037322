// Our JPEG decoder against Qt's reader, which decoded every picture before it: the same pixels for
// every kind of JPEG, whole or only in a region, and a cut file told with the row where it ends.
#include "picture/DecodePicture.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <cstdio>
#include <random>
#include <vector>

#include <jpeglib.h>

namespace {

using fm::Bitmap32;
using fm::PictureRegion;
using fm::PixelSpan;

enum class Kind { Yuv444, Yuv422, Yuv420, Yuv440, Progressive, Restarts, Gray, Cmyk };

struct KindCase {
    const char* name;
    Kind kind;
};

const KindCase kKinds[] = {
    {"4:4:4", Kind::Yuv444},
    {"4:2:2", Kind::Yuv422},
    {"4:2:0", Kind::Yuv420},
    {"4:4:0", Kind::Yuv440},
    {"progressive 4:2:0", Kind::Progressive},
    {"restart markers", Kind::Restarts},
    {"grey", Kind::Gray},
    {"CMYK", Kind::Cmyk},
};

// Noise over sharp colour edges: the chroma planes' upsampling shows at every edge of a crop.
QImage Pattern(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    std::mt19937 random(11);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int bar = (x / 7 + y / 5) % 3;
            const int noise = static_cast<int>(random() % 40);
            image.setPixel(x, y,
                           qRgb(bar == 0 ? 200 + noise / 4 : noise, bar == 1 ? 180 + noise / 2 : noise,
                                bar == 2 ? 210 : (x * 255) / width));
        }
    }
    return image;
}

QByteArray EncodeJpeg(const QImage& rgb, Kind kind)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* data = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &data, &size);
    info.image_width = static_cast<JDIMENSION>(rgb.width());
    info.image_height = static_cast<JDIMENSION>(rgb.height());
    const bool gray = kind == Kind::Gray;
    const bool cmyk = kind == Kind::Cmyk;
    info.input_components = gray ? 1 : cmyk ? 4 : 3;
    info.in_color_space = gray ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    if (!gray && !cmyk) {
        const int h = kind == Kind::Yuv444 || kind == Kind::Yuv440 ? 1 : 2;
        const int v = kind == Kind::Yuv420 || kind == Kind::Yuv440 || kind == Kind::Progressive ||
                              kind == Kind::Restarts
                          ? 2
                          : 1;
        info.comp_info[0].h_samp_factor = h;
        info.comp_info[0].v_samp_factor = v;
    }
    if (kind == Kind::Progressive)
        jpeg_simple_progression(&info);
    if (kind == Kind::Restarts)
        info.restart_in_rows = 1;
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(rgb.width()) * 4);
    while (info.next_scanline < info.image_height) {
        const uchar* source = rgb.constScanLine(static_cast<int>(info.next_scanline));
        for (int x = 0; x < rgb.width(); ++x) {
            const uchar* p = source + 3 * x;
            if (gray)
                row[x] = static_cast<unsigned char>((p[0] + 2 * p[1] + p[2]) / 4);
            else if (cmyk)
                for (int c = 0; c < 4; ++c)
                    row[4 * x + c] = static_cast<unsigned char>(c < 3 ? 255 - p[c] : 40);
            else
                for (int c = 0; c < 3; ++c)
                    row[3 * x + c] = p[c];
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    std::free(data);
    return bytes;
}

// The picture as Qt's reader gives it, opaque RGB32.
QImage QtDecoded(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

struct RegionCase {
    const char* name;
    PictureRegion region;
};

std::vector<RegionCase> Regions()
{
    using P = PictureRegion::Point;
    return {
        {"horizontal strip", PictureRegion::Around({{P{20, 60}, P{180, 60}, P{180, 75}, P{20, 75}}}, 2)},
        {"diagonal strip", PictureRegion::Around({{P{0, 10}, P{196, 130}, P{190, 140}, P{-6, 20}}}, 2)},
        {"right edge", PictureRegion::Around({{P{195, 0}, P{210, 0}, P{210, 150}, P{195, 150}}}, 2)},
        {"bottom corner", PictureRegion::Around({{P{150, 120}, P{220, 120}, P{220, 160}, P{150, 160}}}, 2)},
        {"one row", PictureRegion::Around({{P{33, 41}, P{34, 41}, P{34, 41}, P{33, 41}}}, 0)},
        {"outside", PictureRegion::Around({{P{-90, -90}, P{-50, -90}, P{-50, -50}, P{-90, -50}}}, 2)},
    };
}

void ExpectRegionOf(const Bitmap32& decoded, const QImage& truth, const PictureRegion& region)
{
    ASSERT_EQ(decoded.Width(), truth.width());
    ASSERT_EQ(decoded.Height(), truth.height());
    int differing = 0;
    const PixelSpan rows = region.Rows(truth.height());
    for (int y = 0; y < truth.height(); ++y) {
        const PixelSpan span =
            y >= rows.first && y <= rows.last ? region.Columns(y, truth.width()) : PixelSpan{};
        const auto* line = reinterpret_cast<const uint32_t*>(truth.constScanLine(y));
        for (int x = 0; x < truth.width(); ++x) {
            const bool inside = !span.Empty() && x >= span.first && x <= span.last;
            const uint32_t expected = inside ? line[x] : 0u;
            if (decoded.Pixel(x, y) != expected && differing++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << decoded.Pixel(x, y)
                              << " instead of " << expected;
        }
    }
    EXPECT_EQ(differing, 0);
}

TEST(JpegDecoder, GivesQtsPixelsForEveryKindWholeAndInRegions)
{
    QTemporaryDir dir;
    const QImage pattern = Pattern(203, 141);
    for (const KindCase& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        const QByteArray bytes = EncodeJpeg(pattern, kind.kind);
        const QImage truth = QtDecoded(bytes);
        ASSERT_FALSE(truth.isNull());
        const QString path = WriteFile(dir, QStringLiteral("bild.jpg"), bytes);
        Bitmap32 whole;
        int missing = 7;
        ASSERT_TRUE(fm::DecodePictureInto(path, whole, nullptr, &missing));
        EXPECT_EQ(missing, -1);
        ExpectRegionOf(whole, truth, PictureRegion::Everything());
        for (const RegionCase& region : Regions()) {
            SCOPED_TRACE(region.name);
            Bitmap32 part;
            ASSERT_TRUE(fm::DecodePictureRegion(path, region.region, part, &missing));
            EXPECT_EQ(missing, -1);
            ExpectRegionOf(part, truth, region.region);
        }
    }
}

TEST(JpegDecoder, DataAfterTheEndMarkerIsNoCut)
{
    // Phones append data after the picture; the region decode then reads on to the end.
    QTemporaryDir dir;
    const QImage pattern = Pattern(120, 90);
    const QByteArray bytes = EncodeJpeg(pattern, Kind::Yuv420);
    const QString path = WriteFile(dir, QStringLiteral("anhang.jpg"), bytes + QByteArray(3000, 'x'));
    const RegionCase strip = Regions().front();
    Bitmap32 part;
    int missing = 7;
    ASSERT_TRUE(fm::DecodePictureRegion(path, strip.region, part, &missing));
    EXPECT_EQ(missing, -1);
    ExpectRegionOf(part, QtDecoded(bytes), strip.region);
}

TEST(JpegDecoder, AFileWithoutItsEndMarkerLacksNoRow)
{
    // Every pixel's data is there; only the two closing bytes are missing (some cameras and tools write
    // such files). Heights that end inside a block row and on its edge.
    QTemporaryDir dir;
    for (const Kind kind : {Kind::Yuv420, Kind::Yuv422, Kind::Progressive}) {
        for (const int height : {6, 320}) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(kind) << " height " << height);
            const QByteArray bytes = EncodeJpeg(Pattern(40, height), kind);
            ASSERT_TRUE(bytes.endsWith("\xFF\xD9"));
            const QString path = WriteFile(dir, QStringLiteral("ohne-ende.jpg"), bytes.chopped(2));
            Bitmap32 whole;
            int missing = 7;
            ASSERT_TRUE(fm::DecodePictureInto(path, whole, nullptr, &missing));
            EXPECT_EQ(missing, -1);
            ExpectRegionOf(whole, QtDecoded(bytes), PictureRegion::Everything());
            using P = PictureRegion::Point;
            const PictureRegion strip = PictureRegion::Around({{P{1, 2}, P{30, 2}, P{30, 5}, P{1, 5}}}, 2);
            Bitmap32 part;
            ASSERT_TRUE(fm::DecodePictureRegion(path, strip, part, &missing));
            EXPECT_EQ(missing, -1);
            ExpectRegionOf(part, QtDecoded(bytes), strip);
        }
    }
}

TEST(JpegDecoder, TellsWhereACutFileEnds)
{
    QTemporaryDir dir;
    const QImage pattern = Pattern(160, 320);
    struct CutCase {
        const char* name;
        Kind kind;
    } cases[] = {{"baseline 4:2:0", Kind::Yuv420},
                 {"baseline 4:2:2", Kind::Yuv422},
                 {"baseline 4:4:0", Kind::Yuv440},
                 {"progressive", Kind::Progressive}};
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = EncodeJpeg(pattern, c.kind);
        const QImage complete = QtDecoded(bytes);
        const QByteArray cut = bytes.left(bytes.size() / 2);
        const QString path = WriteFile(dir, QStringLiteral("halb.jpg"), cut);
        Bitmap32 whole;
        int missing = -1;
        ASSERT_TRUE(fm::DecodePictureInto(path, whole, nullptr, &missing));
        // The pixels are what Qt makes of the cut file: grey below the cut, as before.
        ExpectRegionOf(whole, QtDecoded(cut), PictureRegion::Everything());
        if (c.kind == Kind::Progressive) {
            EXPECT_EQ(missing, 0);
        } else {
            ASSERT_GT(missing, 0);
            ASSERT_LT(missing, 320);
            for (int y = 0; y < missing - 16; ++y)
                for (int x = 0; x < 160; x += 7)
                    ASSERT_EQ(whole.Pixel(x, y), complete.pixel(x, y)) << x << "," << y;
            // The cut lies in the block row from `missing` on (16 rows with halved colour rows, else 8); a
            // block row later there is only grey fill.
            EXPECT_EQ(missing % (c.kind == Kind::Yuv422 ? 8 : 16), 0);
            for (int y = missing + 24; y < 320; ++y)
                for (int x = 0; x < 160; x += 7)
                    ASSERT_EQ(whole.Pixel(x, y), 0xFF808080u) << x << "," << y;
        }
        // A region above the cut still hears of it: the file is damaged either way. One below it hears of it
        // while skipping to it, at the same row.
        using P = PictureRegion::Point;
        for (const double y : {5.0, 250.0, 300.0}) {
            SCOPED_TRACE(y);
            const PictureRegion strip =
                PictureRegion::Around({{P{10, y}, P{150, y}, P{150, y + 7}, P{10, y + 7}}}, 2);
            Bitmap32 part;
            int partMissing = -1;
            ASSERT_TRUE(fm::DecodePictureRegion(path, strip, part, &partMissing));
            EXPECT_EQ(partMissing, missing);
        }
    }
}

} // namespace
