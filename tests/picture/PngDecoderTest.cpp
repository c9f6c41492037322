// Our PNG decoder against Qt's reader, which decoded every PNG before it: the same pixels in every region
// for each kind it reads (files written by hand with every filter, and by Qt's writer), the kinds it leaves
// to Qt recognised, and damaged files with the same outcome as Qt's whole decode gave.
#include "picture/PngDecoder.h"

#include "common/UserError.h"
#include "picture/DecodePicture.h"
#include "support/PngFiles.h"

#include "PictureBytes.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using fm::Bitmap32;
using fm::PictureRegion;
using fm::PixelSpan;
using fmtest::HandMadePng;
using fmtest::PngDeflate;
using Point = PictureRegion::Point;

// The values are the colour type codes that PNG's header carries, so a case can hand one straight
// to HandMadePng::colorType.
enum ColorType { Grey = 0, Rgb = 2, Palette = 3, GreyAlpha = 4, Rgba = 6 };

// Samples per pixel for a colour type: 3 for Rgb, 2 for GreyAlpha, 4 for Rgba and 1 for all else,
// which covers Grey and the single index of Palette.
int Channels(int colorType)
{
    return colorType == Rgb ? 3 : colorType == GreyAlpha ? 2 : colorType == Rgba ? 4 : 1;
}

// Random bytes for every row: every alpha, every palette index the depth holds, every grey level.
HandMadePng noisyPng(int width, int height, int bitDepth, int colorType, unsigned seed = 7)
{
    HandMadePng png;
    png.width = width;
    png.height = height;
    png.bitDepth = bitDepth;
    png.colorType = colorType;
    // Bytes of one row, rounded up to whole bytes: 37 pixels of 1-bit grey give (37 + 7) / 8 = 5,
    // and 37 RGB pixels of 8 bits give 111.
    const int rowBytes = (width * Channels(colorType) * bitDepth + 7) / 8;
    // A fixed seed gives the same bytes in every run, so a failing case repeats. The helpers pass
    // different seeds, so their pictures differ.
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        QByteArray row(rowBytes, '\0');
        for (char& byte : row)
            byte = char(random() & 0xFF);
        png.rows.push_back(row);
    }
    return png;
}

// Builds one RGB triple per entry. char() keeps the low byte, so entry 3 is 111, 222, 9, and
// larger indices wrap.
QByteArray Colors(int entries)
{
    QByteArray palette;
    for (int i = 0; i < entries; ++i) {
        palette.append(char(i * 37));
        palette.append(char(255 - i * 11));
        palette.append(char(i * i));
    }
    return palette;
}

// One alpha per palette entry, i * 53 taken modulo 256: entry 5 has 265 % 256 = 9.
QByteArray Alphas(int entries)
{
    QByteArray alphas;
    for (int i = 0; i < entries; ++i)
        alphas.append(char(i * 53 % 256));
    return alphas;
}

// Writes each value as two bytes, high byte first, the form the 16-bit fields of tRNS and bKGD
// take. 266 becomes 1 and 10, which is why RgbKeyBeyondAByte has a key that no 8-bit sample can
// match.
QByteArray Big16s(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int value : values) {
        bytes.append(char(value >> 8));
        bytes.append(char(value & 0xFF));
    }
    return bytes;
}

// Every seventh pixel of an RGB picture in the colour that tRNS makes transparent.
HandMadePng KeyedRgb()
{
    // Columns 0, 7, ..., 35 of every 37-pixel row get the key, six per row. Each RGB pixel takes 3
    // bytes, hence the offset 3 * x.
    HandMadePng png = noisyPng(37, 23, 8, Rgb, 9);
    for (QByteArray& row : png.rows) {
        for (int x = 0; x < png.width; x += 7)
            row.replace(3 * x, 3, QByteArray("\x0A\x14\x1E", 3));
    }
    png.transparency = Big16s({10, 20, 30});
    return png;
}

// A pattern of rows that repeat far apart: matches that reach the whole window back, and more data than the
// decoder holds at once.
HandMadePng LargeRgba()
{
    // Each row that is not a multiple of 4 becomes a copy of row y % 20, so rows 21 and 41 repeat
    // row 1. At 397 * 4 = 1588 bytes a row, a copy lies 20 rows, or 31760 bytes of pixels, after
    // the row it repeats.
    HandMadePng png = noisyPng(397, 301, 8, Rgba, 5);
    for (int y = 0; y < png.height; ++y) {
        if (y % 4 != 0)
            png.rows[y] = png.rows[y % 20];
    }
    return png;
}

// Gives the chunk type followed by its data, the form that fmtest::PngChunk takes (see WithStream)
// and that the before and after lists hold.
QByteArray BeforeData(const char* type, const QByteArray& data)
{
    return QByteArray(type) + data;
}

// Colour spaces, texts and the rest of the ancillary chunks that Qt keeps as the image's data.
HandMadePng WithAncillaryChunks()
{
    HandMadePng png = noisyPng(37, 23, 8, Rgb, 13);
    // These chunks go before the image data. A chunk type whose first letter is lower case is
    // ancillary under PNG's rules, so a reader may skip prIv. In iCCP the profile name ends in a
    // zero byte and a zero compression-method byte follows, then the zlib stream. qCompress puts a
    // 4-byte length in front of that stream, which mid(4) drops.
    png.before = {BeforeData("gAMA", QByteArray("\x00\x00\xB1\x8F", 4)),
                  BeforeData("cHRM", QByteArray(32, '\x10')),
                  BeforeData("sRGB", QByteArray(1, '\0')),
                  BeforeData("iCCP", QByteArray("Profil\0\0", 8) +
                                         qCompress(QColorSpace(QColorSpace::SRgb).iccProfile(), 9).mid(4)),
                  BeforeData("sBIT", QByteArray("\x05\x06\x05", 3)),
                  BeforeData("bKGD", Big16s({255, 0, 0})),
                  BeforeData("pHYs", QByteArray("\x00\x00\x0E\xC4\x00\x00\x0E\xC4\x01", 9)),
                  BeforeData("tEXt", QByteArray("Title\0Spektrum", 14)),
                  BeforeData("prIv", QByteArray("eigene Daten"))};
    // These chunks go after the image data, before IEND.
    png.after = {BeforeData("tEXt", QByteArray("Comment\0danach", 14)),
                 BeforeData("tIME", QByteArray("\x07\xEA\x0C\x11\x05\x00\x00", 7))};
    return png;
}

// Gamma alone gives the image a colour space of its own; Qt still leaves the pixels as they are.
HandMadePng GammaOnly()
{
    HandMadePng png = noisyPng(37, 23, 8, Grey, 17);
    png.before = {BeforeData("gAMA", QByteArray("\x00\x01\x86\xA0", 4))};
    return png;
}

// An interlaced picture's passes (Adam7), each a small picture of its own.
HandMadePng Interlaced()
{
    // The whole picture's rows, from which each pass picks its pixels. Its width 19 and height 13
    // are not multiples of 8, so the passes differ in size.
    const HandMadePng whole = noisyPng(19, 13, 8, Rgb, 21);
    HandMadePng png = whole;
    png.interlace = 1;
    png.rows.clear();
    // One row per Adam7 pass, in stored order: first column, first row, column step, row step. The
    // second pass, for instance, takes columns 4 and 12 of rows 0 and 8.
    const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                              {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    for (const auto& pass : passes) {
        for (int y = pass[1]; y < whole.height; y += pass[3]) {
            QByteArray row;
            for (int x = pass[0]; x < whole.width; x += pass[2])
                row += whole.rows[y].mid(3 * x, 3);
            // A pass row with no pixels is left out, because PNG stores nothing for an empty pass,
            // not even a filter byte.
            if (!row.isEmpty())
                png.rows.push_back(row);
        }
    }
    // Sets filter 0 for every stored row, one entry per row in rows.
    png.filters.assign(png.rows.size(), 0);
    return png;
}

QImage patternImage(int width, int height, QImage::Format format)
{
    // The pattern is drawn in ARGB32 and converted at the end, so each format case gets its own
    // conversion of the same pixels. Red rises with x (column 52 of 53 gives 52 * 255 / 53 = 250),
    // green rises with y, and blue and alpha come from the seeded generator.
    QImage image(width, height, QImage::Format_ARGB32);
    std::mt19937 random(3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(
                x, y, qRgba(x * 255 / width, y * 255 / height, int(random() % 256), int(random() % 256)));
    return image.convertToFormat(format);
}

QImage IndexedWithAlpha()
{
    // Makes 41 × 29 pixels over a 40-entry table whose alphas vary. Each pixel's index is (x * 7 +
    // y * 3) % 40, so pixel (2, 1) takes entry 17.
    QImage image(41, 29, QImage::Format_Indexed8);
    QList<QRgb> table;
    for (int i = 0; i < 40; ++i)
        table.append(qRgba(i * 6, 255 - i * 3, i * i % 256, i * 13 % 256));
    image.setColorTable(table);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, uint((x * 7 + y * 3) % 40));
    return image;
}

// Takes the picture by value, changes the copy and returns it, so a case can alter a base picture
// within one expression.
HandMadePng With(HandMadePng png, const std::function<void(HandMadePng&)>& change)
{
    change(png);
    return png;
}

// One kind of PNG to decode. The bytes are made when the test runs, not when the list is built.
// With ours true, DecodePng must answer Decoded for every region.
struct PngKindCase {
    const char* name;
    std::function<QByteArray()> bytes;
    bool ours; // false: left to Qt's reader
};

// GoogleTest prints a parameter through PrintTo, so a failure names the case instead of dumping
// its bytes.
void PrintTo(const PngKindCase& c, std::ostream* os)
{
    *os << c.name;
}

QByteArray Hand(const HandMadePng& png)
{
    return fmtest::PngBytes(png);
}

// DecodePng must decode the first group itself, across depths, keys, palettes, deflate kinds and
// Qt's writer. It must hand the second group back. Some keys and palettes go beyond what the
// pixels use or hold: a 4-bit grey key of 99 matches none of the levels 0 to 15, and random 2-bit
// indices reach 3 against a palette of three colours.
std::vector<PngKindCase> KindCases()
{
    return {
        {"Grey8", [] { return Hand(noisyPng(37, 23, 8, Grey)); }, true},
        {"Grey8Key",
         [] { return Hand(With(noisyPng(37, 23, 8, Grey), [](auto& p) { p.transparency = Big16s({77}); })); },
         true},
        {"Grey1",
         [] {
             // Uses stored deflate blocks, so the pixel bytes sit in the stream uncompressed.
             return Hand(With(noisyPng(37, 23, 1, Grey), [](auto& p) { p.deflate = PngDeflate::Stored; }));
         },
         true},
        {"Grey1KeyBlack",
         [] { return Hand(With(noisyPng(37, 23, 1, Grey), [](auto& p) { p.transparency = Big16s({0}); })); },
         true},
        {"Grey1KeyWhite",
         [] { return Hand(With(noisyPng(37, 23, 1, Grey), [](auto& p) { p.transparency = Big16s({1}); })); },
         true},
        {"Grey2",
         [] {
             // Uses fixed-code deflate blocks of literals, on a small 2-bit picture.
             return Hand(
                 With(noisyPng(13, 9, 2, Grey), [](auto& p) { p.deflate = PngDeflate::FixedLiterals; }));
         },
         true},
        {"Grey4Key",
         [] { return Hand(With(noisyPng(37, 23, 4, Grey), [](auto& p) { p.transparency = Big16s({5}); })); },
         true},
        {"Grey4KeyBeyondItsLevels",
         [] { return Hand(With(noisyPng(37, 23, 4, Grey), [](auto& p) { p.transparency = Big16s({99}); })); },
         true},
        {"GreyAlpha8", [] { return Hand(noisyPng(37, 23, 8, GreyAlpha)); }, true},
        {"Rgb8",
         [] { return Hand(With(noisyPng(37, 23, 8, Rgb), [](auto& p) { p.deflate = PngDeflate::Stored; })); },
         true},
        {"Rgb8Key", [] { return Hand(KeyedRgb()); }, true},
        {"Rgba8",
         [] {
             // Spreads the stream over five IDAT chunks, so the decoder must join their data.
             return Hand(With(noisyPng(37, 23, 8, Rgba), [](auto& p) {
                 p.deflate = PngDeflate::ZlibFast;
                 p.idatChunks = 5;
             }));
         },
         true},
        {"Palette1",
         [] { return Hand(With(noisyPng(37, 23, 1, Palette), [](auto& p) { p.palette = Colors(2); })); },
         true},
        {"Palette2IndicesBeyond",
         [] { return Hand(With(noisyPng(13, 9, 2, Palette), [](auto& p) { p.palette = Colors(3); })); },
         true},
        {"Palette2LongPalette",
         [] { return Hand(With(noisyPng(13, 9, 2, Palette), [](auto& p) { p.palette = Colors(10); })); },
         true},
        {"Palette4Alpha",
         [] {
             // Sixteen colours but only five alphas: under PNG's rules, entries 5 to 15 stay
             // opaque.
             return Hand(With(noisyPng(37, 23, 4, Palette), [](auto& p) {
                 p.palette = Colors(16);
                 p.transparency = Alphas(5);
             }));
         },
         true},
        {"Palette8AlphaIndicesBeyond",
         [] {
             // Gives 200 colours against 8-bit random indices up to 255, with alphas for 120 of
             // them, and puts the data in three IDAT chunks.
             return Hand(With(noisyPng(37, 23, 8, Palette), [](auto& p) {
                 p.palette = Colors(200);
                 p.transparency = Alphas(120);
                 p.idatChunks = 3;
             }));
         },
         true},
        {"OneByOne", [] { return Hand(noisyPng(1, 1, 8, Rgba)); }, true},
        {"WideRows", [] { return Hand(noisyPng(1001, 3, 8, Rgb)); }, true},
        {"LargeRgba", [] { return Hand(LargeRgba()); }, true},
        {"AncillaryChunks", [] { return Hand(WithAncillaryChunks()); }, true},
        {"GammaOnly", [] { return Hand(GammaOnly()); }, true},
        {"DataAfterTheEnd", [] { return Hand(noisyPng(37, 23, 8, Rgb)) + "Nachspann"; }, true},
        {"QtRgb32", [] { return fmtest::Encode(patternImage(53, 31, QImage::Format_RGB32), "PNG"); }, true},
        {"QtArgb32", [] { return fmtest::Encode(patternImage(53, 31, QImage::Format_ARGB32), "PNG"); }, true},
        {"QtGrey8", [] { return fmtest::Encode(patternImage(53, 31, QImage::Format_Grayscale8), "PNG"); },
         true},
        {"QtIndexed8Alpha", [] { return fmtest::Encode(IndexedWithAlpha(), "PNG"); }, true},
        {"QtMono", [] { return fmtest::Encode(patternImage(53, 31, QImage::Format_Mono), "PNG"); }, true},
        // Left to Qt: 16-bit samples, interlacing, chunks that libpng ignores or that change what Qt makes.
        {"Grey16", [] { return Hand(noisyPng(37, 23, 16, Grey)); }, false},
        {"Rgba16", [] { return Hand(noisyPng(37, 23, 16, Rgba)); }, false},
        {"Interlaced", [] { return Hand(Interlaced()); }, false},
        {"RgbWithPalette",
         [] { return Hand(With(noisyPng(37, 23, 8, Rgb), [](auto& p) { p.palette = Colors(8); })); }, false},
        {"GreyWithPalette",
         [] { return Hand(With(noisyPng(37, 23, 8, Grey), [](auto& p) { p.palette = Colors(8); })); }, false},
        {"RgbaWithKey",
         [] {
             // PNG allows no tRNS chunk beside an alpha channel, yet this file has one.
             return Hand(With(noisyPng(37, 23, 8, Rgba), [](auto& p) {
                 p.transparency = Big16s({1, 2, 3});
             }));
         },
         false},
        {"RgbKeyBeyondAByte",
         [] {
             // The key 266 does not fit an 8-bit sample.
             return Hand(With(noisyPng(37, 23, 8, Rgb), [](auto& p) {
                 p.transparency = Big16s({266, 20, 30});
             }));
         },
         false},
        {"PaletteAlphaTooLong",
         [] {
             // Five alphas for a palette of four colours, one more than the palette has.
             return Hand(With(noisyPng(37, 23, 2, Palette), [](auto& p) {
                 p.palette = Colors(4);
                 p.transparency = Alphas(5);
             }));
         },
         false},
        {"Palette1OneColour",
         [] { return Hand(With(noisyPng(37, 23, 1, Palette), [](auto& p) { p.palette = Colors(1); })); },
         false},
    };
}

// Regions in the pixel coordinates of a w by h picture: a band one pixel tall around the middle
// row, a strip along the diagonal, the top row, the bottom row, a column half a pixel wide at the
// left edge, a region reaching 3 beyond every side, and one starting 5 below the last row, which
// covers no pixel. Around's second argument is 0.5 for the first two and 0 for the rest.
std::vector<std::pair<std::string, PictureRegion>> pngRegions(int w, int h)
{
    // h / 2.0 keeps the half pixel: with 23 rows, the band starts at 11.5.
    const double middle = h / 2.0;
    return {
        {"horizontal", PictureRegion::Around({{Point{0, middle}, Point{double(w), middle},
                                               Point{double(w), middle + 1}, Point{0, middle + 1}}},
                                             0.5)},
        {"diagonal", PictureRegion::Around({{Point{0, 0}, Point{double(w), double(h)},
                                             Point{double(w), double(h) + 1}, Point{0, 1}}},
                                           0.5)},
        {"top",
         PictureRegion::Around({{Point{0, 0}, Point{double(w), 0}, Point{double(w), 1}, Point{0, 1}}}, 0)},
        {"bottom", PictureRegion::Around({{Point{0, h - 1.0}, Point{double(w), h - 1.0},
                                           Point{double(w), double(h)}, Point{0, double(h)}}},
                                         0)},
        {"left column", PictureRegion::Around(
                            {{Point{0, 0}, Point{0.5, 0}, Point{0.5, double(h)}, Point{0, double(h)}}}, 0)},
        {"all", PictureRegion::Around(
                    {{Point{-3, -3}, Point{w + 3.0, -3}, Point{w + 3.0, h + 3.0}, Point{-3, h + 3.0}}}, 0)},
        {"below", PictureRegion::Around({{Point{0, h + 5.0}, Point{double(w), h + 5.0},
                                          Point{double(w), h + 6.0}, Point{0, h + 6.0}}},
                                        0)},
    };
}

// The rule the decoders are held to: a pixel belongs to the region when its row lies in the
// region's inclusive row span and its column lies in that row's inclusive column span.
bool InRegion(const PictureRegion& region, int x, int y, int width, int height)
{
    const PixelSpan rows = region.Rows(height);
    if (y < rows.first || y > rows.last)
        return false;
    const PixelSpan columns = region.Columns(y, width);
    return x >= columns.first && x <= columns.last;
}

// The region's pixels of Qt's whole picture, 0 elsewhere: what the region's decode gave before.
std::vector<uint32_t> RegionOf(const Bitmap32& whole, const PictureRegion& region)
{
    // Walks row after row, the order PixelsOf uses, so the two vectors compare pixel by pixel. The
    // region's decode must leave 0 outside the region.
    std::vector<uint32_t> pixels;
    for (int y = 0; y < whole.Height(); ++y)
        for (int x = 0; x < whole.Width(); ++x)
            pixels.push_back(InRegion(region, x, y, whole.Width(), whole.Height()) ? whole.Pixel(x, y) : 0);
    return pixels;
}

std::vector<uint32_t> PixelsOf(const Bitmap32& bitmap)
{
    // Reads Width × Height values from ConstBits as one run, so the rows are taken to follow one
    // another without gaps. size_t keeps the product from overflowing int.
    return std::vector<uint32_t>(bitmap.ConstBits(),
                                 bitmap.ConstBits() + size_t(bitmap.Width()) * size_t(bitmap.Height()));
}

class PngDecoderTest : public ::testing::Test {
protected:
    // Uses EXPECT rather than ASSERT because GoogleTest's ASSERT needs a void function; a failed
    // open still fails the test. The file closes as QFile goes out of scope, before any decoder
    // opens the path.
    QString Write(const QByteArray& bytes) const
    {
        // Every call writes the same name, and Truncate drops whatever a longer earlier write left
        // behind.
        const QString path = m_dir.filePath(QStringLiteral("bild.png"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }

    // A fresh directory for each test, removed along with the fixture.
    QTemporaryDir m_dir;
};

class PngKindTest : public PngDecoderTest, public ::testing::WithParamInterface<PngKindCase> {};

TEST_P(PngKindTest, GivesQtsPixelsInEveryRegion)
{
    // Qt's whole decode is the reference, taken once per kind and then cut to each region.
    const PngKindCase& c = GetParam();
    const QString path = Write(c.bytes());
    Bitmap32 whole;
    ASSERT_TRUE(fm::DecodePictureInto(path, whole));
    for (const auto& [name, region] : pngRegions(whole.Width(), whole.Height())) {
        SCOPED_TRACE(name);
        // Opens a new device for each region, because DecodePng reads from it and moves its
        // position.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        Bitmap32 part;
        const fm::PngOutcome outcome = fm::DecodePng(file, path, region, part);
        // Exactly the kinds marked ours must be decoded here. The rest must be declined for every
        // region.
        EXPECT_EQ(outcome == fm::PngOutcome::Decoded, c.ours);
        if (outcome == fm::PngOutcome::Decoded) {
            // The region's picture has the whole picture's size, with 0 in every pixel outside the
            // region.
            ASSERT_EQ(part.Width(), whole.Width());
            ASSERT_EQ(part.Height(), whole.Height());
            EXPECT_EQ(PixelsOf(part), RegionOf(whole, region));
        } else {
            // A declined file must leave the device at its start and yield no pixels, so another
            // reader can take it from the beginning.
            EXPECT_EQ(file.pos(), 0);
            EXPECT_TRUE(part.Empty());
        }
        // The one entry point, through whichever decoder takes the file.
        Bitmap32 decoded;
        int missingFromRow = 0;
        // DecodePictureRegion must match the reference whichever decoder it picks, and must report
        // -1, meaning no row is missing.
        ASSERT_TRUE(fm::DecodePictureRegion(path, region, decoded, &missingFromRow));
        EXPECT_EQ(PixelsOf(decoded), RegionOf(whole, region));
        EXPECT_EQ(missingFromRow, -1);
    }
}

// The case name becomes the test's name, so the names hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(Kinds, PngKindTest, ::testing::ValuesIn(KindCases()),
                         [](const ::testing::TestParamInfo<PngKindCase>& info) {
                             return std::string(info.param.name);
                         });

// --- Damaged files
// ----------------------------------------------------------------------------------------

struct Outcome {
    // True when the decode returned a picture.
    bool decoded = false;
    // The UserError message, empty when none was thrown.
    std::string error;
    // Starts at -2, which is neither -1 nor a row. A decoder that never writes it therefore
    // differs from one that reports a complete picture.
    int missingFromRow = -2;
    std::vector<uint32_t> pixels;
};

// Where damage is seen from: any region (the chunks around the data, read to the file's end), a region of
// any rows (the data's start), a region down to the last row (the data's end).
enum class Reach { AnyRegion, AnyRows, LastRow };

// reach says which regions must see the damage; every other region must still decode.
struct PngDamageCase {
    const char* name;
    std::function<QByteArray()> bytes;
    Reach reach;
};

void PrintTo(const PngDamageCase& c, std::ostream* os)
{
    *os << c.name;
}

// A picture of 61 x 47 in five IDAT chunks between two texts: the base of every damage.
HandMadePng Base()
{
    // 61 × 47 RGB pixels with seed 31, in five IDAT chunks, so damage can sit in the first chunk,
    // the last or between them.
    HandMadePng png = noisyPng(61, 47, 8, Rgb, 31);
    png.idatChunks = 5;
    png.before = {BeforeData("tEXt", QByteArray("Title\0vorher", 12))};
    png.after = {BeforeData("tEXt", QByteArray("Title\0nachher", 13))};
    return png;
}

// The offset of the n-th chunk of the type (from 0; -1 for the last).
qsizetype ChunkAt(const QByteArray& png, const char* type, int n)
{
    // Walks the chunks from byte 8, past the PNG signature. Each chunk is a 4-byte length, a
    // 4-byte type, its data and a 4-byte CRC, 12 bytes more than its length: after the 13-byte
    // IHDR at 8, the next chunk starts at 8 + 12 + 13 = 33. The walk stops when fewer than 12
    // bytes are left.
    std::vector<qsizetype> found;
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
        if (png.mid(at + 4, 4) == type)
            found.push_back(at);
        at += 12 + qsizetype(length);
    }
    if (found.empty())
        return -1;
    // found.at throws std::out_of_range when the type occurs n times or fewer.
    return n < 0 ? found.back() : found.at(size_t(n));
}

QByteArray CrcBroken(QByteArray png, const char* type, int n)
{
    const qsizetype at = ChunkAt(png, type, n);
    const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
    // The CRC follows the data at at + 8 + length. Flipping one bit of its first byte leaves the
    // chunk's contents as they were.
    png[at + 8 + qsizetype(length)] = char(png[at + 8 + qsizetype(length)] ^ 0x40);
    return png;
}

// The base with its zlib stream replaced, every CRC right.
QByteArray WithStream(const QByteArray& stream)
{
    // Keeps the signature, IHDR and the first text up to the first IDAT, and puts one IDAT with
    // the stream in place of all five. It then goes on from the last text, so the second text and
    // IEND follow.
    const QByteArray base = fmtest::PngBytes(Base());
    const qsizetype first = ChunkAt(base, "IDAT", 0);
    const qsizetype after = ChunkAt(base, "tEXt", -1);
    return base.left(first) + fmtest::PngChunk("IDAT" + stream) + base.mid(after);
}

// Rebuilds the filtered rows that Base's pixels make: filter types 0 to 4 in turn by row,
// lastFilter on the last row, and extraRows more rows repeated from the top. Filters 2 to 4 refer
// to the row above, which starts empty. The 3 is bytes per pixel.
QByteArray FilteredBase(int extraRows, int lastFilter)
{
    const HandMadePng base = Base();
    QByteArray data;
    QByteArray above;
    for (int y = 0; y < base.height + extraRows; ++y) {
        const QByteArray& row = base.rows[size_t(y % base.height)];
        // With 47 rows and no extra rows, row 46 takes lastFilter instead of 46 % 5 = 1. Any extra
        // rows continue the cycle.
        data += fmtest::FilteredRow(y == base.height - 1 ? lastFilter : y % 5, row, above, 3);
        above = row;
    }
    return data;
}

std::vector<PngDamageCase> pngDamageCases()
{
    // Makes a fresh copy of the undamaged file for each case.
    const auto base = [] { return fmtest::PngBytes(Base()); };
    // Keeps 20 bytes from the start of the chosen IDAT: its length, its type and 12 bytes of its
    // data. The file ends there.
    const auto cutIn = [base](int idat) {
        const QByteArray png = base();
        return png.left(ChunkAt(png, "IDAT", idat) + 20);
    };
    // IEND has no data, so it is the file's last 12 bytes: chopped(12) drops it, chopped(4) drops
    // its CRC, and chopped(6) ends the file inside its type. IdatAfterTheText appends an empty
    // IDAT after the last text, then IEND again.
    return {
        {"CutInTheFirstIdat", [cutIn] { return cutIn(0); }, Reach::AnyRegion},
        {"CutInTheLastIdat", [cutIn] { return cutIn(-1); }, Reach::AnyRegion},
        {"CutInIend", [base] { return base().chopped(6); }, Reach::AnyRegion},
        {"WithoutIendsCrc", [base] { return base().chopped(4); }, Reach::AnyRegion},
        {"WithoutIend", [base] { return base().chopped(12); }, Reach::AnyRegion},
        {"CrcWrongInIhdr", [base] { return CrcBroken(base(), "IHDR", 0); }, Reach::AnyRegion},
        {"CrcWrongInTheFirstIdat", [base] { return CrcBroken(base(), "IDAT", 0); }, Reach::AnyRegion},
        {"CrcWrongInTheLastIdat", [base] { return CrcBroken(base(), "IDAT", -1); }, Reach::AnyRegion},
        {"CrcWrongInATextBefore", [base] { return CrcBroken(base(), "tEXt", 0); }, Reach::AnyRegion},
        {"CrcWrongInATextAfter", [base] { return CrcBroken(base(), "tEXt", -1); }, Reach::AnyRegion},
        {"IdatAfterTheText",
         [base] { return base().chopped(12) + fmtest::PngChunk("IDAT") + fmtest::PngChunk("IEND"); },
         Reach::AnyRegion},
        {"UnknownCriticalChunk",
         [] {
             // KRIT begins with an upper-case letter, which makes it critical under PNG's rules: a
             // reader that does not know it must not show the picture.
             return fmtest::PngBytes(
                 With(Base(), [](auto& p) { p.before.push_back(BeforeData("KRIT", "x")); }));
         },
         Reach::AnyRegion},
        {"GiantHeader", [] { return fmtest::PngClaiming(100000, 100000); }, Reach::AnyRegion},
        {"BeyondLibpngsSides", [] { return fmtest::PngClaiming(1000001, 10); }, Reach::AnyRegion},
        {"NoWidth", [] { return fmtest::PngClaiming(0, 10); }, Reach::AnyRegion},
        {"NotDeflate",
         [] {
             // Replaces the first two bytes of an otherwise correct zlib stream and keeps the
             // compressed data after them.
             return WithStream(QByteArray("\x77\x01", 2) +
                               fmtest::ZlibStream(FilteredBase(0, 0), PngDeflate::ZlibBest).mid(2));
         },
         Reach::AnyRows},
        {"BlockType3", [] { return WithStream(QByteArray("\x78\x01\x07\x00\x00\x00\x00\x00\x00", 9)); },
         Reach::AnyRows},
        {"DistanceBeforeTheStart",
         [] { return WithStream(QByteArray("\x78\x01\x03\x02\x00\x00\x00\x00\x01", 9)); }, Reach::AnyRows},
        {"StreamCutShort",
         [] {
             // Keeps nine tenths of the stream (from 10000 bytes, the first 9000), so the data
             // ends before the last rows.
             const QByteArray stream = fmtest::ZlibStream(FilteredBase(0, 0), PngDeflate::ZlibBest);
             return WithStream(stream.left(stream.size() * 9 / 10));
         },
         Reach::LastRow},
        {"TooMuchData",
         [] { return WithStream(fmtest::ZlibStream(FilteredBase(1, 0), PngDeflate::ZlibBest)); },
         Reach::LastRow},
        {"ChecksumWrong",
         [] {
             // A zlib stream ends in an Adler-32 checksum of the uncompressed data. Flipping the
             // lowest bit of its last byte changes only that checksum, which is read after the
             // last row.
             QByteArray stream = fmtest::ZlibStream(FilteredBase(0, 0), PngDeflate::ZlibBest);
             stream[stream.size() - 1] = char(stream[stream.size() - 1] ^ 1);
             return WithStream(stream);
         },
         Reach::LastRow},
        {"FilterType5",
         [] { return WithStream(fmtest::ZlibStream(FilteredBase(0, 5), PngDeflate::ZlibBest)); },
         Reach::LastRow},
    };
}

Outcome Today(const QString& path, const PictureRegion& region)
{
    // Only UserError's message is kept. Any other exception is not caught here and fails the test.
    Outcome outcome;
    Bitmap32 whole;
    try {
        outcome.decoded = fm::DecodePictureInto(path, whole, nullptr, &outcome.missingFromRow);
    } catch (const fm::UserError& error) {
        outcome.error = error.what();
    }
    // Cuts the whole picture to the region, as the region's decode would have given it. After an
    // error, whole holds whatever the decode left in it.
    outcome.pixels = RegionOf(whole, region);
    return outcome;
}

Outcome Now(const QString& path, const PictureRegion& region)
{
    Outcome outcome;
    Bitmap32 part;
    try {
        outcome.decoded = fm::DecodePictureRegion(path, region, part, &outcome.missingFromRow);
    } catch (const fm::UserError& error) {
        outcome.error = error.what();
    }
    outcome.pixels = PixelsOf(part);
    return outcome;
}

bool Reaches(Reach reach, const PictureRegion& region, int height)
{
    // Example: in Base's 47 rows, a region whose rows are 0 to 0 reaches AnyRows but not LastRow,
    // which needs the span to end at row 46.
    const PixelSpan rows = region.Rows(height);
    switch (reach) {
    case Reach::AnyRegion:
        return true;
    case Reach::AnyRows:
        return !rows.Empty();
    case Reach::LastRow:
        return !rows.Empty() && rows.last == height - 1;
    }
    // Only a value outside the enum gets here. The return keeps every path returning a value.
    return true;
}

class PngDamageTest : public PngDecoderTest, public ::testing::WithParamInterface<PngDamageCase> {};

// Damage that the region's decode reaches gives what Qt's whole decode gave: the same message, picture or
// none, pixels and cut row (-1: Qt's reader never tells one). Damage inside the compressed data beyond the
// rows that a region needs, under right CRCs (only a faulty writer makes such a file), is not seen: the
// region is decoded.
TEST_P(PngDamageTest, GivesWhatQtsWholeDecodeGave)
{
    const PngDamageCase& c = GetParam();
    const QString path = Write(c.bytes());
    // Base() is rebuilt only for its size, 61 × 47.
    for (const auto& [name, region] : pngRegions(Base().width, Base().height)) {
        SCOPED_TRACE(name);
        const Outcome now = Now(path, region);
        // Damage that the region never reaches must not stop its decode; nothing else is compared.
        if (!Reaches(c.reach, region, Base().height)) {
            EXPECT_TRUE(now.decoded);
            continue;
        }
        // The whole decode runs only for regions that reach the damage, and all four parts of the
        // outcome must agree.
        const Outcome today = Today(path, region);
        EXPECT_EQ(now.decoded, today.decoded);
        EXPECT_EQ(now.error, today.error);
        EXPECT_EQ(now.missingFromRow, today.missingFromRow);
        EXPECT_EQ(now.pixels, today.pixels);
    }
}

INSTANTIATE_TEST_SUITE_P(Damage, PngDamageTest, ::testing::ValuesIn(pngDamageCases()),
                         [](const ::testing::TestParamInfo<PngDamageCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
