// The calibration options against the truth of lamp photos rendered from physics (LampPhotoRenderer): the
// wavelengths the tool writes are compared with the wavelength the renderer put at each picture point.
#include "LampPhotoRenderer.h"
#include "cli/RunCli.h"
#include "cli/support/CliFixtures.h"
#include "export/OutputFiles.h"
#include "export/ProfileCsv.h"
#include "measure/FieldTexts.h"
#include "measure/SampledPosition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace fm {
namespace {

using fmtest::CameraSetup;
using fmtest::LampPhotoRenderer;
using fmtest::SpectrographSetup;
using test::CsvRows;
using test::ParseCsv;
using test::RunTool;
using test::Scratch;
using test::ToDouble;

// A grating spectroscope at about 2 px/nm, the band level in the picture.
SpectrographSetup Optics()
{
    SpectrographSetup optics;
    optics.FocalPixels = 1700;
    optics.BandHeight = 30;
    return optics;
}

// The same band tilted by 3 degrees, photographed as JPEG.
SpectrographSetup TiltedOptics()
{
    SpectrographSetup optics = Optics();
    optics.TiltDegrees = 3;
    return optics;
}

CameraSetup Camera(bool jpeg, uint64_t seed)
{
    CameraSetup camera;
    camera.Jpeg = jpeg;
    camera.Seed = seed;
    return camera;
}

// One rendered photo, the renderer that knows its truth, and the measurement line a user draws along the
// band from about 390 to 715 nm at whole pixels, with end fields off by `offFirst` and `offLast` nm.
struct LampPhoto {
    LampPhoto(const SpectrographSetup& optics, const fmtest::LampSpectrum& spectrum,
              const CameraSetup& camera, double offFirst, double offLast)
        : renderer(optics), picture(renderer.Render(spectrum, camera))
    {
        double x0, y0, x1, y1;
        renderer.PointOf(390, x0, y0);
        renderer.PointOf(715, x1, y1);
        fields = {{"EditXS", std::round(x0)},
                  {"EditYS", std::round(y0)},
                  {"EditXE", std::round(x1)},
                  {"EditYE", std::round(y1)},
                  {"EditWidth", 21},
                  {"EditR", 0.3},
                  {"EditG", 0.5},
                  {"EditB", 0.2},
                  {"EditLim", 10}};
        fields["EditLS"] = std::round(renderer.WavelengthAt(fields["EditXS"], fields["EditYS"]) + offFirst);
        fields["EditLE"] = std::round(renderer.WavelengthAt(fields["EditXE"], fields["EditYE"]) + offLast);
    }

    // "--set KEY=VALUE" for every field.
    std::vector<std::string> FieldArgs() const
    {
        std::vector<std::string> args;
        for (const auto& [key, value] : fields) {
            args.push_back("--set");
            args.push_back(key + "=" + FormatCsvNumber(value));
        }
        return args;
    }

    TMeasureParams Line() const
    {
        FieldTexts texts;
        for (const auto& [key, value] : fields)
            texts.SetText(key, FormatCsvNumber(value));
        return ReadMeasureParams(texts.MeasureTexts());
    }

    // "X,Y=NM" for a picture point `along` pixels beside the line's place on the band, `across` off its
    // centre.
    std::string PointArg(double wavelength, double along, double across) const
    {
        double x, y;
        renderer.PointOf(wavelength, x, y, across);
        const double dx = renderer.WavelengthAt(x + 1, y) > renderer.WavelengthAt(x, y) ? 1 : -1;
        return FormatCsvNumber(x + along * dx) + "," + FormatCsvNumber(y) + "=" + FormatCsvNumber(wavelength);
    }

    std::string Save(const Scratch& scratch, const std::string& name) const
    {
        const std::string path = scratch.Path(name);
        WriteBitmapPng(picture, path);
        return path;
    }

    LampPhotoRenderer renderer;
    Bitmap32 picture;
    std::map<std::string, double> fields;
};

// Rendered once for all tests.
const LampPhoto& LevelLamp()
{
    static const LampPhoto photo(Optics(), fmtest::FluorescentLamp(), Camera(false, 21), 12, -9);
    return photo;
}

const LampPhoto& TiltedJpegLamp()
{
    static const LampPhoto photo(TiltedOptics(), fmtest::FluorescentLamp(), Camera(true, 22), -15, 15);
    return photo;
}

// The largest difference between the CSV's wavelengths and the true ones at the steps' picture points,
// over the steps whose true wavelength lies between `low` and `high`.
double WorstScaleError(const std::string& csv, const LampPhoto& photo, double low, double high)
{
    const CsvRows rows = ParseCsv(csv);
    const TMeasureParams line = photo.Line();
    EXPECT_EQ(rows.size(), static_cast<size_t>(line.StepCount) + 2);
    double worst = 0;
    int compared = 0;
    for (size_t i = 1; i < rows.size(); ++i) {
        const PicturePoint point = SampledWholeStepPoint(line, static_cast<int64_t>(i - 1));
        const double truth = photo.renderer.WavelengthAt(point.X, point.Y);
        if (truth < low || truth > high)
            continue;
        worst = std::max(worst, std::fabs(ToDouble(rows[i][0]) - truth));
        ++compared;
    }
    EXPECT_GT(compared, 100);
    return worst;
}

// The sharp mercury lines of the lamp, against the nearest peak of a --peaks CSV.
void ExpectMercuryPeaksWithin(const std::string& csv, const LampPhoto& photo, double tolerance)
{
    const CsvRows rows = ParseCsv(csv);
    ASSERT_GT(rows.size(), 5u);
    for (const double truth : {404.656, 435.833, 546.074}) {
        const std::vector<std::string>* nearest = nullptr;
        for (size_t i = 1; i < rows.size(); ++i)
            if (!nearest ||
                std::fabs(ToDouble(rows[i][0]) - truth) < std::fabs(ToDouble((*nearest)[0]) - truth))
                nearest = &rows[i];
        ASSERT_NE(nearest, nullptr);
        EXPECT_NEAR(ToDouble((*nearest)[0]), truth, tolerance) << truth;
        double x, y;
        photo.renderer.PointOf(truth, x, y);
        EXPECT_NEAR(ToDouble((*nearest)[1]), x, 1) << truth;
        EXPECT_NEAR(ToDouble((*nearest)[2]), y, 1) << truth;
    }
}

std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(CliCalibration, FourPointsAndAutomaticCalibrationPutTheLinesWhereTheyAre)
{
    Scratch scratch;
    const LampPhoto& level = LevelLamp();
    const LampPhoto& tilted = TiltedJpegLamp();
    const std::string levelPath = level.Save(scratch, "level.png");
    const std::string tiltedPath = tilted.Save(scratch, "tilted.png");
    struct Case {
        const char* title;
        const LampPhoto* photo;
        std::string picture;
        std::vector<std::string> calibration;
        double low, high; // the span the scale is checked over
    };
    const std::vector<Case> cases = {
        {"four points up to 3 px off",
         &level,
         levelPath,
         {"--calibrate", level.PointArg(404.656, 2.5, 3), "--calibrate", level.PointArg(435.833, -3, -2),
          "--calibrate", level.PointArg(546.074, 2, 1), "--calibrate", level.PointArg(579.066, -1.5, 0)},
         404.656,
         579.066},
        {"automatic, fluorescent lamp, tilted JPEG",
         &tilted,
         tiltedPath,
         {"--auto-calibrate", "cfl"},
         404.656,
         611.6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Without calibration the end fields are off by up to 15 nm.
        const test::CliResult plain = RunTool(Joined(c.photo->FieldArgs(), {c.picture}));
        ASSERT_EQ(plain.code, 0) << plain.err;
        EXPECT_GT(WorstScaleError(plain.out, *c.photo, c.low, c.high), 5);
        EXPECT_EQ(plain.err, "");

        const std::string peaks = scratch.Path("peaks.csv");
        const test::CliResult result =
            RunTool(Joined(Joined(c.photo->FieldArgs(), c.calibration), {"--peaks", peaks, c.picture}));
        ASSERT_EQ(result.code, 0) << result.err;
        const double worst = WorstScaleError(result.out, *c.photo, c.low, c.high);
        std::cout << "[ figures  ] " << c.title << ": worst scale error " << worst << " nm\n";
        EXPECT_LT(worst, 0.3);
        ExpectMercuryPeaksWithin(test::ReadText(peaks), *c.photo, 0.3);
        EXPECT_NE(result.err.find(c.picture + ": kalibriert, Grad 3, RMS "), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("für 546,074 nm: Abweichung "), std::string::npos) << result.err;
    }
}

} // namespace
} // namespace fm
