// Camera raw files: the photosites read through the raw helper against Debian's dcraw, an independent
// decoder run as a program ("dcraw -D -4 -T": the undemosaiced values, no black level subtracted), on DNG
// files written here byte by byte.
#include "picture/DecodePicture.h"

#include "DngWriter.h"
#include "common/UserError.h"
#include "measure/raster/Mosaic.h"
#include "picture/RawProcess.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileDevice>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using fm::Bitmap32;
using fm::MosaicColor;
using fmtest::DngPicture;

// Photosites that tell rows, columns and byte order apart: no two equal, every byte used.
std::vector<uint16_t> KnownPhotosites(int width, int height, uint16_t white)
{
    // Each value is (y * 257 + x * 13 + 100) modulo white + 1, so it stays within 0 to white: (2,
    // 1) gives 257 + 26 + 100 = 383. white + 1 is an int, so 65535 gives 65536 rather than
    // wrapping to 0.
    std::vector<uint16_t> values;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            values.push_back(static_cast<uint16_t>((y * 257 + x * 13 + 100) % (white + 1)));
    return values;
}

void writeBytes(const QString& path, const std::string& bytes)
{
    // A failed ASSERT here returns from this function only. GoogleTest still marks the test as
    // failed, and the caller goes on.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));
}

// A 16-bit grey TIFF as dcraw writes it: the first directory's size, strip offset and bits.
struct TiffPicture {
    int width = 0;
    int height = 0;
    std::vector<uint16_t> values;
};

// Reads only what dcraw's output needs. A file shorter than 8 bytes gives an empty picture, which
// the size checks then reject.
TiffPicture ReadDcrawTiff(const QByteArray& bytes)
{
    TiffPicture picture;
    if (bytes.size() < 8)
        return picture;
    // TIFF's byte order: a file starting with M is read big-endian, anything else little-endian.
    const bool big = bytes[0] == 'M';
    // Reads a 2- or 4-byte number at an offset, in the file's byte order. An offset outside the
    // bytes gives 0 instead of reading past the end.
    auto number = [&](qsizetype at, int size) -> uint32_t {
        if (at < 0 || at + size > bytes.size())
            return 0;
        const char* p = bytes.constData() + at;
        if (size == 2)
            return big ? qFromBigEndian<quint16>(p) : qFromLittleEndian<quint16>(p);
        return big ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p);
    };
    // The first directory's offset is at byte 4, and its entry count is at that offset. Entries of
    // 12 bytes follow: tag, type, count, value.
    const uint32_t ifd = number(4, 4);
    const uint32_t count = number(ifd, 2);
    uint32_t offset = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const qsizetype entry = ifd + 2 + i * 12;
        const uint32_t tag = number(entry, 2);
        const uint32_t type = number(entry + 2, 2);
        // Type 3 is TIFF's SHORT, whose value sits in the first two value bytes. Other types are
        // read as 4 bytes.
        const uint32_t value = type == 3 ? number(entry + 8, 2) : number(entry + 8, 4);
        // Tags 256, 257 and 273 are TIFF's width, height and strip offset. Width × height 16-bit
        // numbers are then read from that offset as one run.
        if (tag == 256)
            picture.width = int(value);
        else if (tag == 257)
            picture.height = int(value);
        else if (tag == 273)
            offset = value;
    }
    for (int i = 0; i < picture.width * picture.height; ++i)
        picture.values.push_back(uint16_t(number(offset + i * 2, 2)));
    return picture;
}

TiffPicture Dcraw(const QString& path)
{
    QProcess dcraw;
    // -c sends the TIFF to standard output, which is read once dcraw ends. If dcraw is missing,
    // the wait fails, and the empty output then fails the size checks.
    dcraw.start(QStringLiteral("dcraw"), {QStringLiteral("-D"), QStringLiteral("-4"), QStringLiteral("-T"),
                                          QStringLiteral("-c"), path});
    EXPECT_TRUE(dcraw.waitForFinished(60000)) << "dcraw is installed by scripts/install-deps";
    EXPECT_EQ(dcraw.exitCode(), 0);
    return ReadDcrawTiff(dcraw.readAllStandardOutput());
}

// The four entries of the pattern and of the black levels follow the 2 × 2 tile row by row, at
// index (y % 2) * 2 + x % 2.
struct DngCase {
    const char* name;
    std::array<uint8_t, 4> pattern;
    std::array<uint16_t, 4> black;
    uint16_t white;
    bool bigEndian;
    int width;
    int height;
    int activeTop = 0; // a masked border above and left of the picture
    int activeLeft = 0;
};

class RawPhotosites : public testing::TestWithParam<DngCase> {};

TEST_P(RawPhotosites, AreDcrawsUndemosaicedValuesWithTheFilesPatternAndLevels)
{
    const DngCase& c = GetParam();
    DngPicture dng;
    dng.width = c.width;
    dng.height = c.height;
    dng.pattern = c.pattern;
    dng.black = c.black;
    dng.white = c.white;
    dng.bigEndian = c.bigEndian;
    dng.activeTop = c.activeTop;
    dng.activeLeft = c.activeLeft;
    dng.photosites = KnownPhotosites(c.width, c.height, c.white);
    // Collects the photosites of the active area, row after row: what dcraw returns.
    std::vector<uint16_t> visible;
    for (int y = c.activeTop; y < c.height; ++y)
        for (int x = c.activeLeft; x < c.width; ++x)
            visible.push_back(dng.photosites[size_t(y) * size_t(c.width) + size_t(x)]);
    // LibRaw moves an active area that starts on an odd row or column on by one, so that the picture keeps
    // the pattern's phase; dcraw does not. The picture is then dcraw's without its first row or column.
    const int shiftX = c.activeLeft % 2;
    // For rggb_masked_border_odd, for instance, a 33 × 29 file with the area at column 5, row 3
    // gives shifts of 1 and 1. The picture is then 33 - 5 - 1 = 27 by 29 - 3 - 1 = 25, against
    // dcraw's 28 by 26.
    const int shiftY = c.activeTop % 2;
    const int visibleWidth = c.width - c.activeLeft - shiftX;
    const int visibleHeight = c.height - c.activeTop - shiftY;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bild.dng"));
    writeBytes(path, fmtest::DngBytes(dng));

    const TiffPicture dcraw = Dcraw(path);
    // dcraw is checked against the fixture first, so a later mismatch lies with the decoder, not
    // with the file.
    ASSERT_EQ(dcraw.width, c.width - c.activeLeft);
    ASSERT_EQ(dcraw.height, c.height - c.activeTop);
    ASSERT_EQ(dcraw.values, visible) << "the fixture as dcraw reads it";

    Bitmap32 bitmap;
    ASSERT_TRUE(fm::DecodePictureRegion(path, fm::PictureRegion::Everything(), bitmap));
    // A raw file brings its photosites as a Mosaic beside the preview bitmap.
    ASSERT_NE(bitmap.RawMosaic(), nullptr);
    const fm::Mosaic& mosaic = *bitmap.RawMosaic();
    ASSERT_EQ(mosaic.Width(), visibleWidth);
    ASSERT_EQ(mosaic.Height(), visibleHeight);
    EXPECT_EQ(bitmap.Width(), visibleWidth) << "the preview in the photosites' coordinates";
    EXPECT_EQ(bitmap.Height(), visibleHeight);
    std::vector<uint16_t> read, expected;
    for (int y = 0; y < mosaic.Height(); ++y)
        for (int x = 0; x < mosaic.Width(); ++x) {
            read.push_back(mosaic.At(x, y));
            // The mosaic's (x, y) is dcraw's (x + shiftX, y + shiftY).
            expected.push_back(dcraw.values[size_t(y + shiftY) * size_t(dcraw.width) + size_t(x + shiftX)]);
        }
    EXPECT_EQ(read, expected);

    const fm::MosaicLayout& layout = mosaic.Layout();
    EXPECT_EQ(layout.white, c.white);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // The pattern counts from the active area's first photosite. The black levels are those LibRaw
            // subtracts itself, their tile counted from the picture's first photosite: where LibRaw moved an
            // odd active area on, that is one column or row beside the file's tile.
            const int tile = ((y + shiftY) % 2) * 2 + (x + shiftX) % 2;
            EXPECT_EQ(static_cast<int>(layout.ColorAt(x, y)), c.pattern[size_t(tile)]) << x << "," << y;
            EXPECT_EQ(layout.black[size_t(layout.Index(x, y))], c.black[size_t((y % 2) * 2 + x % 2)])
                << x << "," << y;
        }
}

// The cases vary the pattern, black levels, white, byte order and size, and the last ones add
// masked borders at even and odd offsets. The four numbers are width, height, activeTop and
// activeLeft.
INSTANTIATE_TEST_SUITE_P(
    Dng, RawPhotosites,
    testing::Values(
        DngCase{"rggb", {0, 1, 1, 2}, {64, 64, 64, 64}, 4095, false, 24, 22},
        DngCase{"bggr_big_endian", {2, 1, 1, 0}, {128, 128, 128, 128}, 16383, true, 30, 24},
        DngCase{"grbg_black_per_site", {1, 0, 2, 1}, {60, 62, 64, 66}, 4095, false, 25, 23},
        DngCase{"gbrg_full_range", {1, 2, 0, 1}, {0, 0, 0, 0}, 65535, false, 32, 22},
        DngCase{"rggb_masked_border", {0, 1, 1, 2}, {64, 64, 64, 64}, 4095, false, 33, 29, 2, 4},
        DngCase{"rggb_masked_border_odd", {0, 1, 1, 2}, {64, 64, 64, 64}, 4095, false, 33, 29, 3, 5},
        DngCase{
            "grbg_masked_border_black_per_site", {1, 0, 2, 1}, {60, 62, 64, 66}, 4095, true, 30, 27, 2, 1}),
    [](const testing::TestParamInfo<DngCase>& info) { return std::string(info.param.name); });

TEST(RawPreview, IsLibRawsPictureOfTheLightAtThePhotositesPlaces)
{
    // Left half dark, right half bright: the preview follows the photosites, not a thumbnail.
    DngPicture dng;
    // The left 20 columns hold 200 and the rest hold 3000.
    dng.width = 40;
    dng.height = 24;
    for (int y = 0; y < dng.height; ++y)
        for (int x = 0; x < dng.width; ++x)
            dng.photosites.push_back(x < 20 ? 200 : 3000);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("halb.dng"));
    writeBytes(path, fmtest::DngBytes(dng));
    Bitmap32 bitmap;
    ASSERT_TRUE(fm::DecodePictureRegion(path, fm::PictureRegion::Everything(), bitmap));
    auto grey = [&](int x, int y) {
        const uint32_t c = bitmap.Pixel(x, y);
        return ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF);
    };
    // The preview pixel's alpha must be 0xFF, fully opaque.
    EXPECT_EQ(bitmap.Pixel(5, 5) >> 24, 0xFFu);
    // The bright side's summed red, green and blue must exceed the dark side's by more than 100.
    EXPECT_LT(grey(5, 12) + 100, grey(34, 12));
}

TEST(RawRegion, KeepsTheRegionsPhotositesAndLeavesThePixelsEmpty)
{
    DngPicture dng;
    dng.width = 24;
    dng.height = 22;
    dng.photosites = KnownPhotosites(24, 22, 4095);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("streifen.dng"));
    writeBytes(path, fmtest::DngBytes(dng));
    Bitmap32 bitmap;
    // A band over rows 3 to 5 between columns 2 and 20, with 2 as Around's second argument.
    const fm::PictureRegion region = fm::PictureRegion::Around({{{2, 3}, {20, 3}, {20, 5}, {2, 5}}}, 2);
    ASSERT_TRUE(fm::DecodePictureRegion(path, region, bitmap));
    ASSERT_NE(bitmap.RawMosaic(), nullptr);
    EXPECT_EQ(bitmap.Width(), 24);
    // Photosite (7, 4) lies inside the band and must carry the file's value.
    EXPECT_EQ(bitmap.RawMosaic()->At(7, 4), dng.photosites[4 * 24 + 7]);
    // Rows far beyond the region and the margin that the pattern's lattices need are not handed over.
    EXPECT_EQ(bitmap.RawMosaic()->At(7, 21), 0);
    EXPECT_EQ(bitmap.Pixel(7, 4), 0u) << "no preview where nothing is shown";
}

// A small DNG of the given kind.
std::string SmallDng(DngPicture::Kind kind)
{
    DngPicture dng;
    dng.width = 24;
    dng.height = 22;
    dng.kind = kind;
    // The demosaiced kind takes three times 22 rows of values from KnownPhotosites.
    dng.photosites = KnownPhotosites(24, 22 * (kind == DngPicture::Kind::Demosaiced ? 3 : 1), 4095);
    return fmtest::DngBytes(dng);
}

struct BadRawCase {
    const char* name;
    std::string bytes;
    const char* message; // after the file's name; none: no picture, for the caller to say so
};

class BadRawFiles : public testing::TestWithParam<BadRawCase> {};

TEST_P(BadRawFiles, GetAGermanMessageOrNoPictureAndNeverACrash)
{
    const BadRawCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kaputt.dng"));
    writeBytes(path, c.bytes);
    Bitmap32 bitmap;
    // The whole picture and a band must both give the same result.
    for (const fm::PictureRegion& region :
         {fm::PictureRegion::Everything(),
          fm::PictureRegion::Around({{{2, 3}, {20, 3}, {20, 5}, {2, 5}}}, 2)}) {
        if (c.message == nullptr) {
            EXPECT_FALSE(fm::DecodePictureRegion(path, region, bitmap));
            continue;
        }
        try {
            // A return, true or false, fails the case; only a UserError with the expected message
            // passes.
            fm::DecodePictureRegion(path, region, bitmap);
            ADD_FAILURE() << "no error";
        } catch (const fm::UserError& error) {
            // %1 in the expected text stands for the file's path.
            EXPECT_EQ(
                std::string(error.what()),
                std::string(c.message).replace(std::string(c.message).find("%1"), 2, path.toStdString()));
        }
    }
}

std::string Cut(std::string bytes, size_t keep)
{
    // Keeps the first keep bytes and drops the rest of the file.
    bytes.resize(keep);
    return bytes;
}

std::string OwnContainer()
{
    // A fixed header text followed by 2000 bytes of (i * 131) & 0xFF. It is not a DNG, and the
    // test expects it to be called damaged or unsupported.
    std::string bytes = "FUJIFILMCCD-RAW 0201FF383501";
    for (int i = 0; i < 2000; ++i)
        bytes += char((i * 131) & 0xFF);
    return bytes;
}

DngPicture UnknownCamera()
{
    // A plain DNG picture for UnknownMakerRawBytes to wrap.
    DngPicture dng;
    dng.width = 24;
    dng.height = 22;
    dng.photosites = KnownPhotosites(24, 22, 4095);
    return dng;
}

INSTANTIATE_TEST_SUITE_P(
    Dng, BadRawFiles,
    testing::Values(
        BadRawCase{"cut_in_the_photosites", Cut(SmallDng(DngPicture::Kind::Cfa), 900),
                   "Die Rohdatei %1 ist beschädigt oder unvollständig"},
        BadRawCase{"cut_in_the_directory", Cut(SmallDng(DngPicture::Kind::Cfa), 60), nullptr},
        BadRawCase{"unknown_maker", fmtest::UnknownMakerRawBytes(UnknownCamera()),
                   "Datei %1 kann nicht gemessen werden: sie ist eine Rohdatei einer Kamera, die nicht "
                   "unterstützt wird"},
        BadRawCase{
            "unknown_maker_own_container", OwnContainer(),
            "Datei %1 kann nicht gemessen werden: sie ist beschädigt oder eine Rohdatei einer Kamera, die "
            "nicht unterstützt wird"},
        BadRawCase{
            "without_colour_filter_pattern", SmallDng(DngPicture::Kind::NoCfaPattern),
            "Datei %1 kann nicht gemessen werden: sie hat keine Farbfilteranordnung, ihre Rohdaten sind "
            "einfarbig"},
        BadRawCase{
            "monochrome", SmallDng(DngPicture::Kind::Monochrome),
            "Datei %1 kann nicht gemessen werden: sie ist eine DNG-Datei ohne Rohdaten hinter Farbfiltern"},
        BadRawCase{
            "demosaiced", SmallDng(DngPicture::Kind::Demosaiced),
            "Datei %1 kann nicht gemessen werden: sie ist schon entwickelt, ohne Farbfilteranordnung"}),
    [](const testing::TestParamInfo<BadRawCase>& info) { return std::string(info.param.name); });

// Stand-ins for the raw helper that crash, hang or answer nonsense: the caller sees a damaged file, and
// goes on.
TEST(RawHelperContainment, CrashesHangsAndNonsenseCountAsADamagedFile)
{
    // Each case is a shell script put in place of the raw helper.
    QTemporaryDir dir;
    // crash kills its own shell with SIGSEGV. hang sleeps 30 s, past the 1.5 s limit below.
    // garbage writes to descriptor 3. Exit status 10 must give NotRaw, and exit 12 with text on
    // standard output must give Unsupported with that text as the reason.
    const struct {
        const char* name;
        const char* script;
        fm::RawOutcome outcome;
        const char* reason;
    } cases[] = {
        {"crash", "kill -SEGV $$", fm::RawOutcome::Damaged, ""},
        {"hang", "exec sleep 30", fm::RawOutcome::Damaged, ""},
        {"read without writing", "exit 0", fm::RawOutcome::Damaged, ""},
        {"garbage", "printf 'FMRW%0200d' 0 >&3; exit 0", fm::RawOutcome::Damaged, ""},
        {"no raw file", "exit 10", fm::RawOutcome::NotRaw, ""},
        {"a reason", "printf 'sie ist seltsam'; exit 12", fm::RawOutcome::Unsupported, "sie ist seltsam"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Spaces in a case's name become dashes in the script's file name.
        const QString helper = dir.filePath(QString::fromLatin1(c.name).replace(' ', '-'));
        writeBytes(helper, std::string("#!/bin/sh\n") + c.script + "\n");
        // The owner may run the script; without the execute bit it could not be started.
        QFile(helper).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                     QFileDevice::ExeOwner);
        fm::RawProcessLimits limits;
        // The limit is 1.5 s, so the 30-second sleep of hang runs past it.
        limits.time = std::chrono::milliseconds(1500);
        bool started = false;
        const fm::RawAnswer answer =
            fm::ReadRawInHelper(helper, dir.filePath(QStringLiteral("bild.dng")), {}, &started, limits);
        EXPECT_TRUE(started);
        EXPECT_EQ(answer.outcome, c.outcome);
        EXPECT_EQ(answer.reason, c.reason);
        // No case may bring a header.
        EXPECT_EQ(answer.header, nullptr);
    }
    // started begins as true, so the call must set it to false: a helper that does not exist is
    // never started, and the file counts as not raw.
    bool started = true;
    EXPECT_EQ(
        fm::ReadRawInHelper(dir.filePath(QStringLiteral("fehlt")), QStringLiteral("x.dng"), {}, &started)
            .outcome,
        fm::RawOutcome::NotRaw);
    EXPECT_FALSE(started);
}

} // namespace
