// Camera raw files on the command line: DNG files written here from scenes rendered from physics, measured
// as pictures are, their photosites as light.
#include "cli/RunCli.h"

#include "DngWriter.h"
#include "RawPhotoRenderer.h"
#include "cli/support/CliFixtures.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace fm {
namespace {

using fmtest::RawPhotoRenderer;
using fmtest::SceneLight;
using test::CsvRows;
using test::ParseCsv;
using test::RunTool;
using test::Scratch;
using test::ToDouble;

// Writes the bytes as given and returns the path even when opening fails; EXPECT_TRUE records that
// failure, and the tool then reports the file itself.
std::string WriteBytes(const Scratch& scratch, const std::string& name, const std::string& bytes)
{
    const std::string path = scratch.Path(name);
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), qint64(bytes.size()));
    return path;
}

std::string WriteJpeg(const Scratch& scratch, const std::string& name, const Bitmap32& picture)
{
    // The QImage is built over the bitmap's own bytes, four per pixel, without copying them, so
    // the picture must outlive the image. Saving happens within this call.
    const QImage image(reinterpret_cast<const uchar*>(picture.ConstBits()), picture.Width(), picture.Height(),
                       qsizetype(picture.Width()) * 4, QImage::Format_RGB32);
    const std::string path = scratch.Path(name);
    // JPEG at quality 92: what the tool measures is the compressed picture, not the rendered
    // pixels.
    EXPECT_TRUE(image.save(QString::fromStdString(path), "JPG", 92));
    return path;
}

// The line along the rendered spectrum, 20 pixels wide, limit 10 %.
std::vector<std::string> LineArguments(const RawPhotoRenderer& renderer)
{
    const fmtest::FilterScene& s = renderer.Physics().Scene();
    // %g writes up to six significant digits, so 512 becomes "512" and 400.5 becomes "400.5".
    auto number = [](double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", value);
        return std::string(text);
    };
    // Start and end share the scene's row, so the line is horizontal; the wavelengths run from the
    // scene's first to its last.
    return {"--set", "EditXS=" + number(s.firstColumn),
            "--set", "EditYS=" + number(s.row),
            "--set", "EditXE=" + number(s.lastColumn),
            "--set", "EditYE=" + number(s.row),
            "--set", "EditLS=" + number(s.firstWavelength),
            "--set", "EditLE=" + number(s.lastWavelength),
            "--set", "EditWidth=20",
            "--set", "EditR=0.3",
            "--set", "EditG=0.5",
            "--set", "EditB=0.2",
            "--set", "EditLim=10"};
}

// RMS of the CSV's transmittance against the truth where the lamp is well lit (above 20 % of its peak).
double TransmittanceRms(const RawPhotoRenderer& renderer, const CsvRows& rows)
{
    const fmtest::FilterPhotoRenderer& physics = renderer.Physics();
    const fm::TMeasureParams line = physics.Line(20);
    const int64_t n = line.StepCount;
    // The CSV must hold its header plus one row per step 0..n, hence n + 2 rows; row i + 1 belongs
    // to step i.
    EXPECT_EQ(rows.size(), size_t(n + 2));
    // The lamp's peak over the same step columns sets the 20 % threshold used below.
    double peak = 0;
    for (int64_t i = 0; i <= n; ++i)
        peak = std::max(peak, physics.LampLight(fm::StepValue(line.XS, line.XE, i, n)));
    double squares = 0;
    int points = 0;
    // The size check keeps a short CSV from being read past its end once the EXPECT above has
    // already failed.
    for (int64_t i = 0; i <= n && size_t(i + 1) < rows.size(); ++i) {
        const double column = fm::StepValue(line.XS, line.XE, i, n);
        if (physics.LampLight(column) < 0.2 * peak)
            continue;
        // The relative column is in percent, so /100 puts it on the truth's 0..1 scale; for
        // example, 31.0 against a true 0.305 differs by 0.005.
        const double difference = ToDouble(rows[size_t(i + 1)][1]) / 100 -
                                  physics.Transmittance(physics.WavelengthAtColumn(column));
        squares += difference * difference;
        ++points;
    }
    // At least 300 well-lit points, so the RMS rests on most of the line; max(points, 1) keeps the
    // division defined when none pass.
    EXPECT_GT(points, 300);
    return std::sqrt(squares / std::max(points, 1));
}

TEST(RunCliRaw, TransmittanceFromRawFilesFollowsTheTruthWhereTheCamerasJpegsDoNot)
{
    const RawPhotoRenderer renderer;
    Scratch scratch;
    // Lamp, filtered and dark shots as DNG files. The JPEGs below are rendered with the same scene
    // lights and numbers, so both runs measure the same scenes.
    const std::string lamp =
        WriteBytes(scratch, "lampe.dng", fmtest::DngBytes(renderer.Dng(SceneLight::Lamp, 11)));
    const std::string sample =
        WriteBytes(scratch, "probe.dng", fmtest::DngBytes(renderer.Dng(SceneLight::Filtered, 22)));
    const std::string dark =
        WriteBytes(scratch, "dunkel.dng", fmtest::DngBytes(renderer.Dng(SceneLight::Off, 33)));
    const std::string lampJpeg =
        WriteJpeg(scratch, "lampe.jpg", renderer.CameraPicture(SceneLight::Lamp, 11));
    const std::string sampleJpeg =
        WriteJpeg(scratch, "probe.jpg", renderer.CameraPicture(SceneLight::Filtered, 22));
    const std::string darkJpeg =
        WriteJpeg(scratch, "dunkel.jpg", renderer.CameraPicture(SceneLight::Off, 33));

    std::vector<std::string> rawArgs = LineArguments(renderer);
    // No --linear for the DNG files: their photosites are already read as light.
    rawArgs.insert(rawArgs.end(), {"--dark", dark, "--reference", lamp, sample});
    const test::CliResult raw = RunTool(rawArgs);
    ASSERT_EQ(raw.code, 0) << raw.err;
    const CsvRows rawRows = ParseCsv(raw.out);
    ASSERT_EQ(rawRows[0], (std::vector<std::string>{"wavelength", "relative"}));
    const double rawRms = TransmittanceRms(renderer, rawRows);

    std::vector<std::string> jpegArgs = LineArguments(renderer);
    // The JPEG run gets --linear, so its sRGB codes are turned back into light before the dark
    // picture is subtracted and the division is made.
    jpegArgs.insert(jpegArgs.end(), {"--linear", "--dark", darkJpeg, "--reference", lampJpeg, sampleJpeg});
    const test::CliResult jpeg = RunTool(jpegArgs);
    ASSERT_EQ(jpeg.code, 0) << jpeg.err;
    const double jpegRms = TransmittanceRms(renderer, ParseCsv(jpeg.out));

    // Printed for the log only; the checks below don't depend on it.
    std::printf("Transmittance RMS from DNG files: %.4f; from the camera's JPEGs in linear light: %.4f\n",
                rawRms, jpegRms);
    // Raw files must stay within one percentage point of the true transmittance, and the JPEG
    // error must be at least three times the raw one.
    EXPECT_LE(rawRms, 0.01);
    EXPECT_GE(jpegRms, 3 * rawRms);
}

// Linear light is what raw photosites are: the option changes nothing. The overlay is drawn on the preview,
// and the saturation column marks the clipped photosites.
TEST(RunCliRaw, RawFilesAreLightWithOrWithoutLinearAndShowTheirClippedPhotosites)
{
    fmtest::DngPicture dng;
    dng.width = 64;
    dng.height = 32;
    // Each row ramps 64 + 40·x up to x = 39 (1624), then holds 4095 from x = 40 on, so the right
    // part is clipped.
    for (int y = 0; y < dng.height; ++y)
        for (int x = 0; x < dng.width; ++x)
            dng.photosites.push_back(x >= 40 ? 4095 : uint16_t(64 + 40 * x));
    Scratch scratch;
    const std::string path = WriteBytes(scratch, "hell.dng", fmtest::DngBytes(dng));
    // A horizontal line along row 16 from x 2 to x 60, with a strip width of 3.
    const std::vector<std::string> line = {"--set",     "EditXS=2", "--set",     "EditYS=16", "--set",
                                           "EditXE=60", "--set",    "EditYE=16", "--set",     "EditWidth=3"};
    std::vector<std::string> plain = line;
    plain.insert(plain.end(), {"--saturation", path});
    std::vector<std::string> linear = line;
    linear.insert(linear.end(), {"--saturation", "--linear", path});
    const test::CliResult a = RunTool(plain);
    const test::CliResult b = RunTool(linear);
    ASSERT_EQ(a.code, 0) << a.err;
    // The CSV text must be identical with and without --linear.
    EXPECT_EQ(a.out, b.out);
    const CsvRows rows = ParseCsv(a.out);
    ASSERT_EQ(rows[0],
              (std::vector<std::string>{"wavelength", "red", "green", "blue", "weighted", "saturated"}));
    // Header plus 59 rows: x runs from 2 to 60 one pixel per step, as x = 2 + (i − 1) computes
    // below.
    ASSERT_EQ(rows.size(), 60u);
    for (size_t i = 1; i < rows.size(); ++i) {
        const double x = 2 + double(i - 1) * 58 / 58;
        // Interpolated between photosites two pixels apart, a step reads a clipped one from x > 38 on.
        EXPECT_EQ(rows[i][5], x > 38 ? "1" : "0") << "x " << x;
        if (x <= 36) {
            // The expected red is the photosite's excess over 64, scaled so that 4095 would give
            // 255: at x = 10, 255 · 400 / 4031 ≈ 25.3. It is checked only up to x = 36, clear of
            // any step that reads a clipped photosite.
            EXPECT_NEAR(ToDouble(rows[i][1]), 255.0 * 40 * x / (4095 - 64), 1e-6) << "x " << x;
        }
    }

    // With --output the CSV goes to a file, and the overlay must be a preview of the raw file's 64
    // × 32 size.
    const std::string overlay = scratch.Path("linie.png");
    std::vector<std::string> withOverlay = line;
    withOverlay.insert(withOverlay.end(), {"--overlay", overlay, "--output", scratch.Path("k.csv"), path});
    const test::CliResult drawn = RunTool(withOverlay);
    ASSERT_EQ(drawn.code, 0) << drawn.err;
    const QImage picture(QString::fromStdString(overlay));
    ASSERT_EQ(picture.size(), QSize(64, 32));
    // The photosites change only along x: the preview's column is even, but for the line drawn across it.
    EXPECT_NE(picture.pixel(30, 16), picture.pixel(30, 2));
    EXPECT_EQ(picture.pixel(30, 2), picture.pixel(30, 29));
}

// A raw file that cannot be measured is named with the reason; the pictures after it are still measured.
TEST(RunCliRaw, ABadRawFileIsReportedAndTheNextPictureMeasured)
{
    // Three raw files: a good one, the same file cut 200 bytes short, and a demosaiced one with
    // three values per pixel.
    fmtest::DngPicture dng;
    dng.width = 24;
    dng.height = 22;
    dng.photosites.assign(24 * 22, 1000);
    std::string cut = fmtest::DngBytes(dng);
    cut.resize(cut.size() - 200);
    fmtest::DngPicture demosaiced = dng;
    demosaiced.kind = fmtest::DngPicture::Kind::Demosaiced;
    demosaiced.photosites.assign(24 * 22 * 3, 1000);
    Scratch scratch;
    const std::string cutPath = WriteBytes(scratch, "kurz.dng", cut);
    const std::string demosaicedPath = WriteBytes(scratch, "entwickelt.dng", fmtest::DngBytes(demosaiced));
    const std::string good = WriteBytes(scratch, "gut.dng", fmtest::DngBytes(dng));
    // The bad files come before the good one, so the good file's CSV shows the batch carried on
    // after both failures, while exit code 1 still reports them.
    const test::CliResult result =
        RunTool({"--set", "EditXS=1", "--set", "EditYS=10", "--set", "EditXE=20", "--set", "EditYE=10",
                 "--output-dir", scratch.Path("csv"), cutPath, demosaicedPath, good});
    EXPECT_EQ(result.code, 1);
    EXPECT_NE(result.err.find("Die Rohdatei " + cutPath + " ist beschädigt oder unvollständig."),
              std::string::npos)
        << result.err;
    EXPECT_NE(
        result.err.find("Datei " + demosaicedPath +
                        " kann nicht gemessen werden: sie ist schon entwickelt, ohne Farbfilteranordnung."),
        std::string::npos)
        << result.err;
    // Only the good file gets a CSV in the output folder.
    EXPECT_TRUE(test::FileExists(scratch.Path("csv/gut.csv")));
    EXPECT_FALSE(test::FileExists(scratch.Path("csv/kurz.csv")));
}

} // namespace
} // namespace fm
