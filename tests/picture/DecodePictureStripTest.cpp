// The strip's pixels decoded into a compact bitmap, as the command line measures without an overlay: the
// whole picture's pixels in the strip's rows and columns, 0 elsewhere, the same profiles as from the whole
// picture, and a cut file with the same outcome as before.
#include "common/MeasureFixtures.h"
#include "measure/params/TMeasureParams.h"
#include "measure/photometry/LinearProfile.h"
#include "measure/profile/Profile.h"
#include "measure/profile/StripRegion.h"
#include "picture/DecodePicture.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <random>

namespace {

using fm::Bitmap32;
using fm::PictureRegion;

// Noise over colour bars: the chroma planes' upsampling shows at every edge of a crop.
QImage stripPattern(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    std::mt19937 random(5);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int bar = (x / 9 + y / 4) % 3;
            const int noise = static_cast<int>(random() % 50);
            image.setPixel(x, y,
                           qRgb(bar == 0 ? 205 + noise : noise, bar == 1 ? 190 + noise / 2 : noise,
                                bar == 2 ? 255 : (x * 255) / width));
        }
    return image;
}

QByteArray Encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format, 90));
    return bytes;
}

QString writeStripFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

const fmtest::LineTexts kLines[] = {
    {"horizontal", "10", "70", "190", "70", "15"},
    {"horizontal, reversed", "190", "33,5", "10", "33,5", "6"},
    {"vertical", "101", "3", "101", "137", "9"},
    {"vertical, upwards", "7", "138", "7", "2", "12"},
    {"diagonal down", "0", "0", "202", "140", "17"},
    {"diagonal down, reversed", "202", "140", "0", "0", "17"},
    {"diagonal up", "3", "139", "199", "2", "7"},
    {"steep", "80", "1", "110", "139", "5"},
    {"beyond the picture", "-50", "-20", "260", "180", "11"},
    {"along the bottom edge", "0", "140", "202", "140", "4"},
};

TEST(DecodePictureStrip, GivesTheWholeDecodesPixelsAndProfilesInEveryDirection)
{
    // JPEG through libjpeg-turbo, PNG through our own decoder, BMP decoded whole by Qt and then kept.
    QTemporaryDir dir;
    const QImage pattern = stripPattern(203, 141);
    for (const char* format : {"JPEG", "PNG", "BMP"}) {
        SCOPED_TRACE(format);
        const QString path = writeStripFile(dir, QStringLiteral("bild.") + format, Encoded(pattern, format));
        Bitmap32 whole;
        ASSERT_TRUE(fm::DecodePictureInto(path, whole));
        for (const fmtest::LineTexts& line : kLines) {
            SCOPED_TRACE(line.name);
            const fm::TMeasureParams params = fmtest::LineParams(line);
            const PictureRegion region = fm::StripRegion(params);
            Bitmap32 strip;
            int missing = 7;
            ASSERT_TRUE(fm::DecodePictureStrip(path, region, strip, &missing));
            EXPECT_EQ(missing, -1);
            fmtest::ExpectRegionPixels(strip, whole, region);
            fmtest::ExpectSameResult(fm::ComputeProfile(strip, params, {.saturation = true, .threads = 1}),
                                     fm::ComputeProfile(whole, params, {.saturation = true, .threads = 1}));
            fmtest::ExpectSameResult(
                fm::ComputeLinearProfile(strip, params, {.saturation = true, .threads = 1}),
                fm::ComputeLinearProfile(whole, params, {.saturation = true, .threads = 1}));
        }
    }
}

TEST(DecodePictureStrip, ACutFileKeepsItsOutcome)
{
    // A cut JPEG is told at the row where its data ends; a cut PNG is left to Qt's reader, whose white rows
    // are then kept. Strips above the cut, across it and below it.
    QTemporaryDir dir;
    const QImage pattern = stripPattern(120, 160);
    const struct {
        const char* format;
        bool cutTold; // with the row where the data ends
    } cases[] = {{"JPEG", true}, {"PNG", false}};
    const fmtest::LineTexts strips[] = {
        {"above the cut", "5", "20", "115", "20", "9"},
        {"across the cut", "2", "2", "118", "158", "11"},
        {"below the cut", "5", "150", "115", "150", "9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const QByteArray bytes = Encoded(pattern, c.format);
        const QString path =
            writeStripFile(dir, QStringLiteral("halb.") + c.format, bytes.left(bytes.size() * 6 / 10));
        for (const fmtest::LineTexts& line : strips) {
            SCOPED_TRACE(line.name);
            const PictureRegion region = fm::StripRegion(fmtest::LineParams(line));
            Bitmap32 sparse;
            int missingThere = 7;
            const bool decodedThere = fm::DecodePictureRegion(path, region, sparse, &missingThere);
            Bitmap32 strip;
            int missing = 7;
            EXPECT_EQ(fm::DecodePictureStrip(path, region, strip, &missing), decodedThere);
            EXPECT_EQ(missing, missingThere);
            if (c.cutTold) {
                EXPECT_GT(missing, 0);
                EXPECT_LT(missing, 160);
            }
            if (decodedThere)
                fmtest::ExpectRegionPixels(strip, sparse, region);
        }
    }
}

} // namespace
