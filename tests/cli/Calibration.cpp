// The calibration options against the truth of lamp photos rendered from physics (LampPhotoRenderer): the
// wavelengths the tool writes are compared with the wavelength the renderer put at each picture point.
#include "LampPhotoRenderer.h"
#include "cli/RunCli.h"
#include "cli/support/CliFixtures.h"
#include "export/OutputFiles.h"
#include "export/ProfileCsv.h"
#include "measure/params/FieldTexts.h"
#include "measure/profile/SampledPosition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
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
    // Only the focal length and band height are set here; every other member keeps what
    // SpectrographSetup's own initialisers give.
    SpectrographSetup optics;
    optics.FocalPixels = 1700;
    optics.BandHeight = 30;
    return optics;
}

// The same band tilted by 3 degrees, photographed as JPEG.
SpectrographSetup TiltedOptics()
{
    // Built from Optics(), so the level and tilted photos differ in the tilt alone; the JPEG
    // setting is not part of the optics but comes from the Camera that TiltedJpegLamp passes.
    SpectrographSetup optics = Optics();
    optics.TiltDegrees = 3;
    return optics;
}

// Each photo in this file is rendered with its own seed (2, 22 and 23), so no two photos share
// one.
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
    // `renderer` is declared before `picture`, so it is constructed first and can render the
    // picture in the initialiser list.
    LampPhoto(const SpectrographSetup& optics, const fmtest::LampSpectrum& spectrum,
              const CameraSetup& camera, double offFirst, double offLast)
        : renderer(optics), picture(renderer.Render(spectrum, camera))
    {
        // The line's ends are the renderer's points for 390 and 715 nm. They are rounded to whole
        // pixels below, so the true end wavelengths differ slightly from 390 and 715 and are read
        // back at the rounded points.
        double x0, y0, x1, y1;
        renderer.PointOf(390, x0, y0);
        renderer.PointOf(715, x1, y1);
        // A std::map keeps the keys sorted, so FieldArgs, Line and FormMainSection all list the
        // fields in the same order on every run.
        fields = {{"EditXS", std::round(x0)},
                  {"EditYS", std::round(y0)},
                  {"EditXE", std::round(x1)},
                  {"EditYE", std::round(y1)},
                  {"EditWidth", 21},
                  {"EditR", 0.3},
                  {"EditG", 0.5},
                  {"EditB", 0.2},
                  {"EditLim", 10}};
        // Each end field is the truth at the rounded end point plus its offset, rounded to whole
        // nm. With offFirst 12, a true 390.4 nm becomes 402. These offsets are the errors a
        // calibration has to remove.
        fields["EditLS"] = std::round(renderer.WavelengthAt(fields["EditXS"], fields["EditYS"]) + offFirst);
        fields["EditLE"] = std::round(renderer.WavelengthAt(fields["EditXE"], fields["EditYE"]) + offLast);
    }

    // "--set KEY=VALUE" for every field.
    std::vector<std::string> FieldArgs() const
    {
        // Every field gives two arguments, so the eleven fields, the nine above plus EditLS and
        // EditLE, give 22 arguments.
        std::vector<std::string> args;
        for (const auto& [key, value] : fields) {
            args.push_back("--set");
            args.push_back(key + "=" + FormatCsvNumber(value));
        }
        return args;
    }

    // The fields pass through FieldTexts as text, formatted as in FieldArgs, so the parameters
    // come out as the tool reads them from the same values. WorstScaleError therefore samples the
    // steps at the tool's own points.
    TMeasureParams Line() const
    {
        FieldTexts texts;
        for (const auto& [key, value] : fields)
            texts.SetText(key, FormatCsvNumber(value));
        return ReadMeasureParams(texts.MeasureTexts());
    }

    // "X,Y=NM" for a picture point `along` pixels beside the line's place on the band, `across` off its
    // centre; NM is `claimed` when given.
    std::string PointArg(double wavelength, double along, double across, double claimed = 0) const
    {
        // The renderer places the point on the band at `wavelength`, `across` pixels off its
        // centre. `along` then moves it sideways in x.
        double x, y;
        renderer.PointOf(wavelength, x, y, across);
        // The sign is +1 when the wavelength rises one pixel to the right and -1 otherwise, so a
        // positive `along` always moves towards longer wavelengths, whichever way the band runs.
        const double dx = renderer.WavelengthAt(x + 1, y) > renderer.WavelengthAt(x, y) ? 1 : -1;
        // A `claimed` of 0 or less writes the true wavelength. A positive one states a different
        // wavelength for the point, as the not-monotonic fault case does.
        return FormatCsvNumber(x + along * dx) + "," + FormatCsvNumber(y) + "=" +
               FormatCsvNumber(claimed > 0 ? claimed : wavelength);
    }

    // The picture goes into the scratch directory under `name` as PNG, and the full path is
    // returned for use as a command-line argument.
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
    // The function-local static renders the photo on first use and keeps it for every later test
    // in the process. Offsets 12 and -9 put the start field 12 nm high and the end field 9 nm low.
    static const LampPhoto photo(Optics(), fmtest::FluorescentLamp(), Camera(false, 2), 12, -9);
    return photo;
}

const LampPhoto& TiltedJpegLamp()
{
    // The offsets -15 and +15 give the largest end-field errors of the photos here.
    static const LampPhoto photo(TiltedOptics(), fmtest::FluorescentLamp(), Camera(true, 22), -15, 15);
    return photo;
}

// The largest difference between the CSV's wavelengths and the true ones at the steps' picture points,
// over the steps whose true wavelength lies between `low` and `high`.
double WorstScaleError(const std::string& csv, const LampPhoto& photo, double low, double high)
{
    // Row 0 is the header and row i holds step i-1, so there are StepCount + 1 steps with both
    // ends included. Step k is compared at the point SampledWholeStepPoint gives for k.
    const CsvRows rows = ParseCsv(csv);
    const TMeasureParams line = photo.Line();
    EXPECT_EQ(rows.size(), static_cast<size_t>(line.StepCount) + 2);
    double worst = 0;
    int compared = 0;
    for (size_t i = 1; i < rows.size(); ++i) {
        const PicturePoint point = SampledWholeStepPoint(line, static_cast<int64_t>(i - 1));
        const double truth = photo.renderer.WavelengthAt(point.X, point.Y);
        // Steps whose true wavelength lies outside [low, high] are skipped, so a scale fitted
        // through points in that span is judged only inside it.
        if (truth < low || truth > high)
            continue;
        // Column 0 is the wavelength the tool wrote for that step.
        worst = std::max(worst, std::fabs(ToDouble(rows[i][0]) - truth));
        ++compared;
    }
    // Requiring more than 100 compared steps stops a span that catches only a few steps from
    // passing.
    EXPECT_GT(compared, 100);
    return worst;
}

// The sharp mercury lines of the lamp, against the nearest peak of a --peaks CSV.
void ExpectMercuryPeaksWithin(const std::string& csv, const LampPhoto& photo, double tolerance)
{
    const CsvRows rows = ParseCsv(csv);
    // The header plus at least five peaks.
    ASSERT_GT(rows.size(), 5u);
    // For each line, the row whose wavelength is closest is found by a scan from row 1. Its
    // wavelength must lie within `tolerance`, and its x and y (columns 1 and 2) within 1 px of the
    // renderer's point for the true wavelength.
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

// `a` is taken by value so the copy can be extended and returned. Nested calls build an argument
// list from left to right.
std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(CliCalibration, FourPointsAndAutomaticCalibrationPutTheLinesWhereTheyAre)
{
    // Each case runs the tool twice on its photo. Without calibration the worst error must exceed
    // 5 nm, which shows that the end offsets matter. With the case's calibration arguments it must
    // fall below 0.3 nm.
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
    // The level case's points lie 1.5 to 3 px along and up to 3 px across the band, so the scale
    // comes out within 0.3 nm only if the tool finds each line near its given point. The tilted
    // case is checked up to 611.6 nm instead of 579.066.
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
        const double uncalibrated = WorstScaleError(plain.out, *c.photo, c.low, c.high);
        EXPECT_GT(uncalibrated, 5);
        EXPECT_EQ(plain.err, "");

        // Each case writes the same peaks path again, and the file is read within the same
        // iteration.
        const std::string peaks = scratch.Path("peaks.csv");
        const test::CliResult result =
            RunTool(Joined(Joined(c.photo->FieldArgs(), c.calibration), {"--peaks", peaks, c.picture}));
        ASSERT_EQ(result.code, 0) << result.err;
        const double worst = WorstScaleError(result.out, *c.photo, c.low, c.high);
        std::cout << "[ figures  ] " << c.title << ": worst scale error " << worst << " nm (end fields "
                  << uncalibrated << " nm)\n";
        EXPECT_LT(worst, 0.3);
        ExpectMercuryPeaksWithin(test::ReadText(peaks), *c.photo, 0.3);
        // Standard error must carry the calibration report, led by the picture's path, and an
        // entry for 546.074 nm.
        EXPECT_NE(result.err.find(c.picture + ": kalibriert, physikalisches Modell, RMS "), std::string::npos)
            << result.err;
        EXPECT_NE(result.err.find("für 546,074 nm: Abweichung "), std::string::npos) << result.err;
    }
}

// A level band photographed twice for a series, and pictures without any line.
struct Pictures {
    // `scratch` is declared first because the other members are initialised from it, in
    // declaration order.
    Scratch scratch;
    std::string lamp = LevelLamp().Save(scratch, "lamp.png");
    std::string again = LevelLamp().Save(scratch, "again.png");
    // A uniform grey picture of the lamp photo's size, with the same line fields but no line to
    // find.
    std::string grey = scratch.SavePng(
        "grey.png", test::UniformImage(LevelLamp().picture.Width(), LevelLamp().picture.Height(), Qt::gray));
    // A text file with a .png name.
    std::string notAPicture = scratch.WriteText("broken.png", "no picture");
};

std::vector<std::string> FourPoints()
{
    // These are the four lines that CalibrationSection also stores. Every point lies on the band's
    // centre (across 0), at most 2 px along it.
    const LampPhoto& photo = LevelLamp();
    return {"--calibrate", photo.PointArg(404.656, 1, 0), "--calibrate", photo.PointArg(435.833, -1, 0),
            "--calibrate", photo.PointArg(546.074, 2, 0), "--calibrate", photo.PointArg(579.066, 0, 0)};
}

TEST(CliCalibration, PeaksAreListedByWavelengthWithTheirPicturePoints)
{
    Pictures s;
    const LampPhoto& photo = LevelLamp();
    // The same line drawn from its other end: a falling scale, steps against the wavelengths.
    std::vector<std::string> reversed = photo.FieldArgs();
    // Each argument is tried against the four pairs in turn. The break matters: without it,
    // "EditXS=" turned into "EditXE=" would match the second pair and be turned back.
    for (std::string& arg : reversed)
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"EditXS=", "EditXE="},
                                       {"EditXE=", "EditXS="},
                                       {"EditLS=", "EditLE="},
                                       {"EditLE=", "EditLS="}})
            if (arg.starts_with(from)) {
                arg = to + arg.substr(from.size());
                break;
            }
    // Both directions must give peaks in ascending wavelength and the mercury lines at their true
    // points.
    for (const auto& [title, fields] :
         {std::pair{"left to right", photo.FieldArgs()}, {"right to left", reversed}}) {
        SCOPED_TRACE(title);
        const std::vector<std::string> args = Joined(
            Joined(fields, FourPoints()), {"--output", s.scratch.Path("lamp.csv"), "--peaks", "-", s.lamp});
        const test::CliResult result = RunTool(args);
        ASSERT_EQ(result.code, 0) << result.err;
        ASSERT_TRUE(result.out.starts_with("wavelength,x,y,height,width,clipped\n")) << result.out;
        const CsvRows rows = ParseCsv(result.out);
        ASSERT_GT(rows.size(), 8u);
        for (size_t i = 1; i < rows.size(); ++i) {
            ASSERT_EQ(rows[i].size(), 6u);
            EXPECT_EQ(rows[i][5], "0") << "nothing clipped in this photo";
            // The wavelength must be a plain number: digits, point, exponent and minus only, so a
            // decimal comma fails this check.
            EXPECT_EQ(rows[i][0].find_first_not_of("0123456789.e-"), std::string::npos) << rows[i][0];
            if (i > 1) {
                // Peaks are sorted by rising wavelength, even when the line runs against the
                // scale.
                EXPECT_GT(ToDouble(rows[i][0]), ToDouble(rows[i - 1][0]));
            }
            EXPECT_GT(ToDouble(rows[i][3]), 0);
            // About 3 px of slit image at about 2 px/nm, or a phosphor band.
            EXPECT_GT(ToDouble(rows[i][4]), 0.8);
            EXPECT_LT(ToDouble(rows[i][4]), 60);
        }
        ExpectMercuryPeaksWithin(result.out, photo, 0.3);
    }
}

TEST(CliCalibration, SunlightGivesItsDips)
{
    Scratch scratch;
    const LampPhoto sun(Optics(), fmtest::Sunlight(), Camera(false, 23), 8, -6);
    const std::string picture = sun.Save(scratch, "sun.png");
    // The first run asks for both --output and --peaks on "-".
    const test::CliResult result = RunTool(
        Joined(sun.FieldArgs(), {"--auto-calibrate", "sun", "--output", "-", "--peaks", "-", picture}));
    // Both outputs on standard output are refused before anything is measured.
    EXPECT_EQ(result.code, 2);
    const test::CliResult dips =
        RunTool(Joined(sun.FieldArgs(), {"--auto-calibrate", "sun", "--output", scratch.Path("sun.csv"),
                                         "--peaks", "-", picture}));
    ASSERT_EQ(dips.code, 0) << dips.err;
    EXPECT_TRUE(dips.err.starts_with(picture + ": kalibriert, physikalisches Modell, RMS ")) << dips.err;
    const CsvRows rows = ParseCsv(dips.out);
    // `nearest` starts at 0, which is farther from either line than any row within 0.3 nm. An
    // output without rows therefore fails the check instead of passing.
    for (const double truth : {486.134, 656.281}) {
        double nearest = 0;
        for (size_t i = 1; i < rows.size(); ++i)
            if (std::fabs(ToDouble(rows[i][0]) - truth) < std::fabs(nearest - truth))
                nearest = ToDouble(rows[i][0]);
        EXPECT_NEAR(nearest, truth, 0.3) << truth;
    }
    // Without the lamp the peaks are maxima, which lie between the dips: none where a line is.
    const test::CliResult peaks =
        RunTool(Joined(sun.FieldArgs(), {"--peaks", "-", "--output", "/dev/null", picture}));
    ASSERT_EQ(peaks.code, 0) << peaks.err;
    const CsvRows emission = ParseCsv(peaks.out);
    EXPECT_GT(emission.size(), 3u);
    for (const double line : {486.134, 656.281}) {
        double x, y;
        sun.renderer.PointOf(line, x, y);
        // Only x is compared: each peak must lie more than 1.5 px from each line's true x.
        for (size_t i = 1; i < emission.size(); ++i)
            EXPECT_GT(std::fabs(ToDouble(emission[i][1]) - x), 1.5) << line;
    }
}

// The configuration's section with the four lines' true picture points, its wavelengths `shift` nm off.
std::string CalibrationSection(double shift, const std::string& active = "1")
{
    const LampPhoto& photo = LevelLamp();
    // .at throws for a key that is missing, instead of inserting a zero the way operator[] would.
    const auto field = [&photo](const char* key) { return FormatCsvNumber(photo.fields.at(key)); };
    // Linie repeats the line's four end fields. Each Punkt is x,y,nm at the renderer's exact
    // point, and `shift` is added to the nm only. Shift 5 stores every wavelength 5 nm high, which
    // the configuration case expects to see as a worst error between 4.9 and 5.1.
    std::string text = "[Kalibrierung]\nAktiv=" + active + "\nLinie=" + field("EditXS") + "," +
                       field("EditYS") + "," + field("EditXE") + "," + field("EditYE") + "\n";
    // The count matches the four points written below.
    text += "Punkte=4\n";
    int number = 0;
    for (const double wavelength : {404.656, 435.833, 546.074, 579.066}) {
        double x, y;
        photo.renderer.PointOf(wavelength, x, y);
        text += "Punkt" + std::to_string(++number) + "=" + FormatCsvNumber(x) + "," + FormatCsvNumber(y) +
                "," + FormatCsvNumber(wavelength + shift) + "\n";
    }
    return text;
}

std::string FormMainSection()
{
    // The same fields as FieldArgs, so a configuration file alone sets the line without any --set.
    std::string text = "[FormMain]\n";
    for (const auto& [key, value] : LevelLamp().fields)
        text += key + "=" + FormatCsvNumber(value) + "\n";
    return text;
}

TEST(CliCalibration, TheConfigurationsCalibrationAppliesUnlessTheCommandLineCalibrates)
{
    Pictures s;
    // The three files differ only in their section: active, switched off with Aktiv=0, or absent.
    const std::string shifted = s.scratch.WriteText("shifted.ini", FormMainSection() + CalibrationSection(5));
    const std::string off = s.scratch.WriteText("off.ini", FormMainSection() + CalibrationSection(5, "0"));
    const std::string plain = s.scratch.WriteText("plain.ini", FormMainSection());
    struct Case {
        const char* title;
        std::vector<std::string> args;
        double low, high; // the scale's worst error over 404-579 nm
        std::string reportOf;
        std::string model; // as the report names it
    };
    // A section without a model holds the polynomial it always did; the command line's points and lamps
    // take the physical model.
    const std::vector<Case> cases = {
        {"configuration", {"--config", shifted}, 4.9, 5.1, shifted, "Grad 3"},
        {"points override", Joined({"--config", shifted}, FourPoints()), 0, 0.3, s.lamp,
         "physikalisches Modell"},
        {"lamp overrides",
         {"--config", shifted, "--auto-calibrate", "cfl"},
         0,
         0.3,
         s.lamp,
         "physikalisches Modell"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const test::CliResult result = RunTool(Joined(c.args, {s.lamp}));
        ASSERT_EQ(result.code, 0) << result.err;
        const double worst = WorstScaleError(result.out, LevelLamp(), 404.656, 579.066);
        EXPECT_GE(worst, c.low);
        EXPECT_LE(worst, c.high);
        EXPECT_TRUE(result.err.starts_with(c.reportOf + ": kalibriert, " + c.model + ", RMS ")) << result.err;
        // The first "kalibriert" after position 0 and the last one must coincide, so exactly one
        // calibration is reported. The configuration's calibration is not reported next to the
        // command line's.
        EXPECT_EQ(result.err.find("kalibriert", 1), result.err.rfind("kalibriert")) << result.err;
    }
    // Switched off, the output is the plain one, byte for byte.
    const test::CliResult a = RunTool({"--config", off, s.lamp});
    const test::CliResult b = RunTool({"--config", plain, s.lamp});
    ASSERT_EQ(a.code, 0) << a.err;
    EXPECT_EQ(a.out, b.out);
    EXPECT_EQ(a.err, "");
}

// The scale through the points as chosen: on the command line for its points, its lamp or the
// configuration's points; in the configuration's section for its own points. Without a calibration the
// choice changes nothing.
TEST(CliCalibration, TheModelIsChosenOnTheCommandLineOrInTheSection)
{
    Pictures s;
    const std::string stored = s.scratch.WriteText("stored.ini", FormMainSection() + CalibrationSection(0));
    const std::string physical = s.scratch.WriteText(
        "physical.ini", FormMainSection() + CalibrationSection(0) + "Modell=physikalisch\n");
    const std::string quadratic = s.scratch.WriteText(
        "quadratic.ini", FormMainSection() + CalibrationSection(0) + "Modell=Polynom 2\n");
    struct Case {
        const char* title;
        std::vector<std::string> args;
        std::string reportOf;
        std::string model;
        // A straight line may miss by up to 3 nm and a parabola by up to 1 nm over this span,
        // against 0.3 nm for the cubic and physical scales.
        double worst; // nm, the scale's worst error over 404-579 nm: a straight line or a parabola bends less
    };
    const std::vector<Case> cases = {
        {"cubic", Joined(FourPoints(), {"--calibration-model", "poly3"}), s.lamp, "Grad 3", 0.3},
        {"straight", Joined(FourPoints(), {"--calibration-model", "poly1"}), s.lamp, "Grad 1", 3},
        {"physical", Joined(FourPoints(), {"--calibration-model", "physical"}), s.lamp,
         "physikalisches Modell", 0.3},
        {"automatic", Joined(FourPoints(), {"--calibration-model", "auto"}), s.lamp, "physikalisches Modell",
         0.3},
        {"lamp", {"--auto-calibrate", "cfl", "--calibration-model", "poly2"}, s.lamp, "Grad 2", 1},
        {"section's points",
         {"--config", stored, "--calibration-model", "physical"},
         stored,
         "physikalisches Modell",
         0.3},
        {"section's model", {"--config", physical}, physical, "physikalisches Modell", 0.3},
        {"section's degree", {"--config", quadratic}, quadratic, "Grad 2", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // The field arguments, then the case's arguments, then the lamp picture. In the section
        // cases the configuration's own [FormMain] is overridden by the same values.
        const test::CliResult result = RunTool(Joined(Joined(LevelLamp().FieldArgs(), c.args), {s.lamp}));
        ASSERT_EQ(result.code, 0) << result.err;
        EXPECT_TRUE(result.err.starts_with(c.reportOf + ": kalibriert, " + c.model + ", RMS ")) << result.err;
        EXPECT_LT(WorstScaleError(result.out, LevelLamp(), 404.656, 579.066), c.worst);
    }
    const test::CliResult plain = RunTool(Joined(LevelLamp().FieldArgs(), {s.lamp}));
    const test::CliResult chosen =
        RunTool(Joined(LevelLamp().FieldArgs(), {"--calibration-model", "physical", s.lamp}));
    ASSERT_EQ(chosen.code, 0) << chosen.err;
    EXPECT_EQ(chosen.out, plain.out);
    EXPECT_EQ(chosen.err, "");
}

TEST(CliCalibration, EachFaultHasItsExitCodeAndMessage)
{
    Pictures s;
    const LampPhoto& photo = LevelLamp();
    // Punkte=2 with a single, unreadable Punkt1.
    const std::string malformed = s.scratch.WriteText(
        "malformed.ini",
        FormMainSection() + "[Kalibrierung]\nAktiv=1\nLinie=1,2,3,4\nPunkte=2\nPunkt1=abc\n");
    const std::string maybe = s.scratch.WriteText(
        "maybe.ini", FormMainSection() + "[Kalibrierung]\nAktiv=maybe\nLinie=1,2,300,2\nPunkte=2\n"
                                         "Punkt1=100,2,500\nPunkt2=200,2,600\n");
    const std::string unknownModel = s.scratch.WriteText(
        "model.ini", FormMainSection() + "[Kalibrierung]\nAktiv=1\nLinie=1,2,300,2\nPunkte=2\n"
                                         "Punkt1=100,2,500\nPunkt2=200,2,600\nModell=kubisch\n");
    // Two points at the same picture point with different wavelengths.
    const std::string samePlace = s.scratch.WriteText(
        "same.ini", FormMainSection() + "[Kalibrierung]\nAktiv=1\nLinie=1,2,300,2\nPunkte=2\n"
                                        "Punkt1=100,2,500\nPunkt2=100,2,600\n");
    struct Case {
        const char* title;
        std::vector<std::string> args;
        int code;
        std::string message;
    };
    // Code 2 is for arguments and configuration sections that are refused before any picture is
    // read. Code 1 is for calibrations that fail on the picture itself.
    const std::vector<Case> cases = {
        {"one point", {"--calibrate", photo.PointArg(404.656, 0, 0)}, 2, "mindestens zwei Punkte"},
        {"no wavelength",
         {"--calibrate", "100,50", "--calibrate", "200,50=500"},
         2,
         "--calibrate erwartet X,Y=NM"},
        {"semicolon", {"--calibrate", "100;50=400", "--calibrate", "200,50=500"}, 2, "\"100;50=400\""},
        {"words", {"--calibrate", "x,y=400", "--calibrate", "200,50=500"}, 2, "--calibrate erwartet"},
        {"negative wavelength", {"--calibrate", "100,50=-400", "--calibrate", "200,50=500"}, 2, "erwartet"},
        {"unknown lamp", {"--auto-calibrate", "xenon"}, 2, "Unbekannte Lampe \"xenon\""},
        {"lamp keys named", {"--auto-calibrate", "CFL"}, 2, "hg, cfl, sun"},
        {"both", Joined(FourPoints(), {"--auto-calibrate", "cfl"}), 2, "schließen einander aus"},
        {"malformed section",
         {"--config", malformed},
         2,
         "Die Kalibrierung in der Konfiguration ist nicht lesbar"},
        {"switch that cannot be read", {"--config", maybe}, 2, "Aktiv=maybe"},
        {"section that cannot be fitted", {"--config", samePlace}, 2, "an derselben Stelle der Messlinie"},
        {"no line near a point",
         {"--calibrate", photo.PointArg(680, 0, 0), "--calibrate", photo.PointArg(546.074, 0, 0)},
         1,
         "Beim Punkt x="},
        {"point beyond the line",
         {"--calibrate", photo.PointArg(404.656, 0, 0), "--calibrate", photo.PointArg(760, 0, 0)},
         1,
         "hinter ihren Enden"},
        {"not monotonic",
         {"--calibrate", photo.PointArg(404.656, 0, 0), "--calibrate", photo.PointArg(435.833, 0, 0, 546.074),
          "--calibrate", photo.PointArg(546.074, 0, 0, 435.833)},
         1,
         "steigt oder fällt nicht stetig"},
        {"lamp not found", {"--auto-calibrate", "hg", s.grey}, 1, "nicht zu erkennen"},
        {"unknown model", Joined(FourPoints(), {"--calibration-model", "cubic"}), 2,
         "Unbekanntes Modell \"cubic\" bei --calibration-model; bekannt sind auto, physical, poly1, poly2, "
         "poly3."},
        {"model twice", Joined(FourPoints(), {"--calibration-model", "auto", "--calibration-model", "poly2"}),
         2, "Option --calibration-model ist mehrfach angegeben."},
        {"model that cannot be read",
         {"--config", unknownModel},
         2,
         "Modell=kubisch (erwartet wird automatisch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        std::vector<std::string> args = Joined(photo.FieldArgs(), c.args);
        // The lamp picture is appended unless the case already ends with the grey one, so "lamp
        // not found" is measured on the grey picture alone.
        if (args.back() != s.grey)
            args.push_back(s.lamp);
        const test::CliResult result = RunTool(args);
        EXPECT_EQ(result.code, c.code) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        // The usage text appears exactly when the exit code is 2.
        EXPECT_EQ(result.err.find("Aufruf: farbmesser-cli") != std::string::npos, c.code == 2) << result.err;
    }
}

TEST(CliCalibration, APictureThatCannotBeCalibratedLeavesTheOthersMeasured)
{
    Pictures s;
    const std::string dir = s.scratch.Path("out");
    std::string first;
    // One job and three jobs must give the same files and the same standard error, in the
    // pictures' order.
    for (const char* jobs : {"1", "3"}) {
        SCOPED_TRACE(jobs);
        const test::CliResult result = RunTool(
            Joined(Joined(LevelLamp().FieldArgs(), FourPoints()),
                   {"--jobs", jobs, "--output-dir", dir, "--peaks", "x.csv", s.lamp, s.grey, s.again}));
        EXPECT_EQ(result.code, 1);
        EXPECT_EQ(result.out, "");
        for (const char* name : {"lamp.csv", "lamp.peaks.csv", "again.csv", "again.peaks.csv"})
            EXPECT_TRUE(test::FileExists(dir + "/" + name)) << name;
        for (const char* name : {"grey.csv", "grey.peaks.csv", "x.csv"})
            EXPECT_FALSE(test::FileExists(dir + "/" + name)) << name;
        EXPECT_EQ(test::ReadText(dir + "/lamp.peaks.csv"), test::ReadText(dir + "/again.peaks.csv"));
        // npos is the largest size_t, so the two EXPECT_LT and the check on `again` together
        // require all three reports, in the pictures' order.
        const size_t lamp = result.err.find(s.lamp + ": kalibriert");
        const size_t grey = result.err.find(s.grey + ": Beim Punkt");
        const size_t again = result.err.find(s.again + ": kalibriert");
        EXPECT_LT(lamp, grey) << result.err;
        EXPECT_LT(grey, again) << result.err;
        EXPECT_NE(again, std::string::npos) << result.err;
        if (first.empty())
            first = result.err;
        EXPECT_EQ(result.err, first);
        // Clearing the directory lets the second run's FileExists checks see only its own files.
        std::filesystem::remove_all(dir);
    }
}

TEST(CliCalibration, ResamplingAndTheOverlayFollowTheCalibration)
{
    Pictures s;
    const LampPhoto& photo = LevelLamp();
    // The brightest 1-nm row around the mercury line at 546.074 nm.
    const auto brightestNear546 = [](const std::string& csv) {
        const CsvRows rows = ParseCsv(csv);
        double best = 0, value = -1;
        for (size_t i = 1; i < rows.size(); ++i) {
            const double wavelength = ToDouble(rows[i][0]);
            if (std::fabs(wavelength - 546) <= 15 && ToDouble(rows[i][4]) > value) {
                value = ToDouble(rows[i][4]);
                best = wavelength;
            }
        }
        return best;
    };
    // Both runs write the same overlay path, so the first overlay is read before the second run
    // overwrites it.
    const std::vector<std::string> resample = {"--resample", "1", "--overlay", s.scratch.Path("o.png"),
                                               s.lamp};
    const test::CliResult plain = RunTool(Joined(photo.FieldArgs(), resample));
    ASSERT_EQ(plain.code, 0) << plain.err;
    const std::string plainOverlay = test::ReadText(s.scratch.Path("o.png"));
    const test::CliResult calibrated = RunTool(Joined(Joined(photo.FieldArgs(), FourPoints()), resample));
    ASSERT_EQ(calibrated.code, 0) << calibrated.err;
    // Without calibration the peak is more than 3 nm off. Calibrated, it lies within 0.6 nm at a
    // resampling step of 1 nm.
    EXPECT_GT(std::fabs(brightestNear546(plain.out) - 546.074), 3);
    EXPECT_NEAR(brightestNear546(calibrated.out), 546.074, 0.6);
    // The ticks move to where the scale puts their wavelengths.
    EXPECT_NE(test::ReadText(s.scratch.Path("o.png")), plainOverlay);
}

TEST(CliCalibration, AReferenceIsCalibratedOnceForTheSeries)
{
    Pictures s;
    const LampPhoto& photo = LevelLamp();
    // A grey sample shows no line; the scale comes from the lamp's own light in the reference.
    const test::CliResult result =
        RunTool(Joined(Joined(photo.FieldArgs(), FourPoints()), {"--reference", s.lamp, s.grey}));
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_TRUE(result.out.starts_with("wavelength,relative\n"));
    EXPECT_LT(WorstScaleError(result.out, photo, 404.656, 579.066), 0.3);
    EXPECT_TRUE(result.err.starts_with(s.lamp + ": kalibriert, physikalisches Modell, RMS ")) << result.err;
    // The grey sample is not calibrated, so its path does not appear in the report.
    EXPECT_EQ(result.err.find(s.grey), std::string::npos) << result.err;

    // A reference without the lines: nothing is measured.
    const test::CliResult failed =
        RunTool(Joined(Joined(photo.FieldArgs(), FourPoints()), {"--reference", s.grey, s.lamp}));
    EXPECT_EQ(failed.code, 1);
    EXPECT_EQ(failed.out, "");
    EXPECT_NE(failed.err.find(s.grey + ": Beim Punkt"), std::string::npos) << failed.err;
    EXPECT_NE(failed.err.find("Ohne Referenz wird kein Bild gemessen"), std::string::npos) << failed.err;
}

} // namespace
} // namespace fm
