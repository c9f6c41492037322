// Without an overlay the command line decodes only the strip that it measures. Every result must be the one
// that the whole picture gives (the overlay asks for the whole picture), and a JPEG cut short is an error
// that says where the picture ends, not grey rows measured as light.
#include "support/CliFixtures.h"

#include "cli/PictureMeasurement.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>

#include <random>

namespace {

using fm::test::CliResult;
using fm::test::RunTool;
using fm::test::Scratch;

// A spectrum-like band over noise: colour changes along the line, texture across it.
QImage BandPhoto(int width, int height, uint32_t seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int noise = static_cast<int>(random() % 30);
            const int band = std::abs(y - height / 2) < height / 4 ? 1 : 0;
            image.setPixel(x, y,
                           qRgb(band * (255 * x / width) + noise, band * (200 - 180 * x / width) + noise,
                                band * (x % 97) + noise));
        }
    }
    return image;
}

std::string SaveJpeg(const Scratch& scratch, const std::string& name, const QImage& image)
{
    const std::string path = scratch.Path(name);
    EXPECT_TRUE(image.save(QString::fromStdString(path), "JPEG", 92));
    return path;
}

struct OptionsCase {
    const char* name;
    std::vector<std::string> args;
};

TEST(StripDecoding, GivesWhatTheWholePictureGives)
{
    Scratch scratch;
    const std::string photo = SaveJpeg(scratch, "foto.jpg", BandPhoto(640, 400, 1));
    const std::string second = SaveJpeg(scratch, "foto2.jpg", BandPhoto(640, 400, 2));
    const std::string dark =
        SaveJpeg(scratch, "dunkel.jpg", BandPhoto(640, 400, 3).scaled(640, 400).mirrored());
    const std::string reference = SaveJpeg(scratch, "weiss.jpg", BandPhoto(640, 400, 4));
    const std::string png = scratch.SavePng("foto.png", BandPhoto(640, 400, 5));
    const std::vector<std::string> diagonal = {"--set", "EditXS=20",   "--set", "EditYS=30",
                                               "--set", "EditXE=610",  "--set", "EditYE=370",
                                               "--set", "EditWidth=41"};
    const std::vector<std::string> horizontal = {"--set", "EditXS=5",    "--set", "EditYS=200",
                                                 "--set", "EditXE=639",  "--set", "EditYE=200",
                                                 "--set", "EditWidth=61"};
    const OptionsCase cases[] = {
        {"plain", {photo}},
        {"png", {png}},
        {"linear light, saturation", {"--linear", "--saturation", photo}},
        {"dark picture", {"--dark", dark, photo}},
        {"averaged", {"--average", photo, second}},
        {"reference", {"--reference", reference, "--linear", photo}},
        {"auto-calibrated", {"--auto-calibrate", "cfl", photo}},
    };
    for (const auto& line : {diagonal, horizontal}) {
        for (const OptionsCase& c : cases) {
            SCOPED_TRACE(c.name);
            std::vector<std::string> args = line;
            args.insert(args.end(), c.args.begin(), c.args.end());
            args.insert(args.begin(), {"--peaks", scratch.Path("spitzen.csv")});
            const CliResult strip = RunTool(args);
            const std::string stripPeaks = fm::test::ReadText(scratch.Path("spitzen.csv"));
            args.insert(args.begin(), {"--overlay", scratch.Path("linie.png")});
            const CliResult whole = RunTool(args);
            EXPECT_EQ(strip.code, whole.code) << strip.err;
            EXPECT_EQ(strip.out, whole.out);
            EXPECT_EQ(strip.err, whole.err);
            EXPECT_EQ(stripPeaks, fm::test::ReadText(scratch.Path("spitzen.csv")));
            if (strip.code == 0) {
                EXPECT_GT(strip.out.size(), 1000u);
            }
        }
    }
}

// Photos averaged with the first hold only their strip, with an overlay too (it is drawn on the first): a
// series takes a strip's memory per photo. Pixels far from the line were never decoded.
TEST(StripDecoding, AveragedPhotosHoldOnlyTheirStrip)
{
    Scratch scratch;
    std::vector<std::string> photos;
    for (uint32_t seed = 1; seed <= 3; ++seed)
        photos.push_back(
            SaveJpeg(scratch, "foto" + std::to_string(seed) + ".jpg", BandPhoto(320, 240, seed)));
    fm::MeasureFieldTexts texts;
    texts.XS = "10";
    texts.YS = "120";
    texts.XE = "300";
    texts.YE = "120";
    texts.Width = "11";
    for (const bool overlay : {false, true}) {
        SCOPED_TRACE(overlay ? "with overlay" : "without overlay");
        fm::MeasureOptions options;
        options.overlay = overlay;
        const fm::PictureMeasurement measured = fm::MeasurePictures(photos, texts, nullptr, options);
        EXPECT_EQ(measured.session.Source().Pixel(5, 5) != 0, overlay);
        ASSERT_EQ(measured.session.AveragedPictures().size(), 2u);
        for (const fm::Bitmap32& photo : measured.session.AveragedPictures()) {
            EXPECT_EQ(photo.Pixel(5, 5), 0u);
            EXPECT_EQ(photo.Pixel(160, 20), 0u);
            EXPECT_NE(photo.Pixel(160, 120), 0u);
        }
    }
}

TEST(StripDecoding, ACutJpegIsAnErrorThatSaysWhereItEnds)
{
    Scratch scratch;
    const std::string photo = SaveJpeg(scratch, "ganz.jpg", BandPhoto(320, 480, 6));
    QFile full(QString::fromStdString(photo));
    ASSERT_TRUE(full.open(QIODevice::ReadOnly));
    const QByteArray bytes = full.readAll();
    const std::string cut = scratch.Path("halb.jpg");
    QFile half(QString::fromStdString(cut));
    ASSERT_TRUE(half.open(QIODevice::WriteOnly));
    half.write(bytes.left(bytes.size() / 2));
    half.close();
    // The line above the cut and across it, with and without the whole picture: an error each time.
    for (const char* y : {"20", "400"}) {
        for (const bool overlay : {false, true}) {
            SCOPED_TRACE(testing::Message() << "line at y " << y << (overlay ? " with overlay" : ""));
            std::vector<std::string> args = {"--set", "EditXS=0",
                                             "--set", "EditXE=319",
                                             "--set", std::string("EditYS=") + y,
                                             "--set", std::string("EditYE=") + y};
            // The overlay takes one picture only.
            if (overlay)
                args.insert(args.end(), {"--overlay", scratch.Path("linie.png")});
            const std::string folder = scratch.Path(std::string("csv") + y + (overlay ? "o" : ""));
            args.insert(args.end(), {"--output-dir", folder, cut});
            if (!overlay)
                args.push_back(photo);
            const CliResult result = RunTool(args);
            EXPECT_EQ(result.code, 1);
            EXPECT_NE(result.err.find("Datei " + cut + " ist unvollständig: ab Zeile "), std::string::npos)
                << result.err;
            EXPECT_NE(result.err.find(" fehlen die Bilddaten."), std::string::npos) << result.err;
            EXPECT_FALSE(fm::test::FileExists(folder + "/halb.csv"));
            EXPECT_EQ(fm::test::FileExists(folder + "/ganz.csv"), !overlay);
        }
    }
}

} // namespace
