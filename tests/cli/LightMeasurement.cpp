#include "cli/RunCli.h"

#include "LightPhotoRenderer.h"
#include "cli/MetricsJson.h"
#include "cli/support/CliFixtures.h"
#include "cli/support/JsonFields.h"
#include "export/OutputFiles.h"
#include "light/LightMetrics.h"
#include "light/ReferenceLight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <optional>

namespace fm {
namespace {

using test::CsvRows;
using test::JsonArray;
using test::JsonNumber;
using test::ParseCsv;
using test::RunTool;
using test::Scratch;
using test::ToDouble;

struct Photos {
    Scratch scratch;
    fmtest::LightPhotoRenderer renderer;
    std::string halogen =
        save("halogen.png",
             renderer.Photo([](double nm) { return fmtest::BlackBody(nm, fmtest::kIlluminantAKelvin); }, 11));
    std::string led = save("led.png", renderer.Photo(fmtest::WarmWhiteLed, 12));
    std::string shortTable = scratch.WriteText("short.csv", "wavelength,power\n500,1\n550,2\n600,1\n");
    std::string brokenTable = scratch.WriteText("broken.csv", "wavelength,power\n500,eins\n");

    std::string save(const std::string& name, const Bitmap32& picture) const
    {
        const std::string path = scratch.Path(name);
        WriteBitmapPng(picture, path);
        return path;
    }
    std::vector<std::string> Args(std::vector<std::string> more) const
    {
        std::vector<std::string> args = renderer.LineSettings(15);
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
};

TEST(RunCliLightMeasurement, WrongUsesAreRefusedWithTheirReason)
{
    Photos p;
    struct Case {
        const char* title;
        std::vector<std::string> args;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"without a reference", {"--linear", "--reference-spectrum", "A", p.led}, "geht nur mit --reference"},
        {"in camera codes",
         {"--reference", p.halogen, "--reference-spectrum", "A", p.led},
         "geht nur mit linearem Licht"},
        {"unknown light",
         {"--linear", "--reference", p.halogen, "--reference-spectrum", "B", p.led},
         "Unbekanntes Referenzlicht"},
        {"temperature out of range",
         {"--linear", "--reference", p.halogen, "--reference-spectrum", "planck:500", p.led},
         "gibt es nur von"},
        {"a huge temperature, written as a number and not as 300 digits",
         {"--linear", "--reference", p.halogen, "--reference-spectrum", "planck:1e300", p.led},
         "bis 25000 K, nicht für 1e300 K.\n"},
        {"missing table",
         {"--linear", "--reference", p.halogen, "--reference-spectrum", p.scratch.Path("none.csv"), p.led},
         "Referenzspektrum"},
        {"bad table",
         {"--linear", "--reference", p.halogen, "--reference-spectrum", p.brokenTable, p.led},
         "Referenzspektrum"},
        {"table short of the measured range",
         {"--linear", "--reference", p.halogen, "--reference-spectrum", p.shortTable, p.led},
         "reicht nur von 500 bis 600 nm"},
        {"twice",
         {"--linear", "--reference", p.halogen, "--reference-spectrum", "A", "--reference-spectrum", "D65",
          p.led},
         "mehrfach"},
        {"metrics without a reference", {"--linear", "--metrics", "-", p.led}, "--metrics geht nur mit"},
        {"metrics without a spectrum",
         {"--linear", "--reference", p.halogen, "--metrics", "-", p.led},
         "--metrics braucht das Spektrum"},
        {"metrics over the reference picture",
         {"--linear", "--reference", p.halogen, "--reference-spectrum", "A", "--metrics", p.halogen, p.led},
         "würde die Eingabedatei"},
        {"metrics over the spectrum table",
         {"--linear", "--reference", p.halogen, "--reference-spectrum", p.shortTable, "--metrics",
          p.shortTable, p.led},
         "würde die Eingabedatei"},
        {"metrics and CSV into one file",
         {"--linear", "--reference", p.halogen, "--reference-spectrum", "A", "--metrics", "-", p.led},
         "Zwei Ausgaben"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const test::CliResult result = RunTool(p.Args(c.args));
        EXPECT_EQ(result.code, 2) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
}

// A warm white LED photographed beside a halogen lamp (illuminant A) as reference: the measured spectrum
// gives the LED's chromaticity, colour temperature and colour rendering as its true spectrum gives them.
TEST(RunCliLightMeasurement, LampAgainstHalogenGivesTheLampsColour)
{
    Photos p;
    const std::string csvPath = p.scratch.Path("led.csv");
    const std::string metricsPath = p.scratch.Path("led.json");
    const test::CliResult result =
        RunTool(p.Args({"--linear", "--reference", p.halogen, "--reference-spectrum", "A", "--output",
                        csvPath, "--metrics", metricsPath, p.led}));
    ASSERT_EQ(result.code, 0) << result.err;

    const CsvRows rows = ParseCsv(test::ReadText(csvPath));
    ASSERT_GT(rows.size(), 700u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"wavelength", "relative", "spectrum"}));
    double largest = 0;
    int empty = 0;
    for (size_t i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 3u) << i;
        EXPECT_EQ(rows[i][1].empty(), rows[i][2].empty()) << i;
        if (rows[i][2].empty())
            ++empty;
        else
            largest = std::max(largest, ToDouble(rows[i][2]));
    }
    EXPECT_EQ(largest, 1);
    EXPECT_GT(empty, 0); // the ends, where the camera sees too little of the halogen lamp

    const std::string json = test::ReadText(metricsPath);
    ASSERT_EQ(json.back(), '\n');
    const LightMetrics truth = MeasureLight(Spectrum::Sampled(380, 780, 1, fmtest::WarmWhiteLed));
    ASSERT_TRUE(truth.temperature.kelvin && truth.rendering);
    const std::optional<double> x = JsonNumber(json, "x");
    const std::optional<double> y = JsonNumber(json, "y");
    const std::optional<double> cct = JsonNumber(json, "cct");
    const std::optional<double> ra = JsonNumber(json, "ra");
    ASSERT_TRUE(x && y && cct && ra) << json;
    EXPECT_NEAR(*x, truth.xy.x, 0.001) << json;
    EXPECT_NEAR(*y, truth.xy.y, 0.001) << json;
    EXPECT_NEAR(*cct, *truth.temperature.kelvin, 0.005 * *truth.temperature.kelvin) << json;
    EXPECT_NEAR(*ra, truth.rendering->ra, 1) << json;
    EXPECT_EQ(JsonArray(json, "r").size(), 14u) << json;
    EXPECT_EQ(JsonArray(json, "range").size(), 2u) << json;
    for (const char* key :
         {"u_prime", "v_prime", "duv", "peak_wavelength", "fwhm", "dominant_wavelength", "purity"})
        EXPECT_TRUE(JsonNumber(json, key)) << key << ": " << json;
    std::cout << "truth: x " << truth.xy.x << " y " << truth.xy.y << " CCT " << *truth.temperature.kelvin
              << " Ra " << truth.rendering->ra << "\nmeasured: x " << *x << " y " << *y << " CCT " << *cct
              << " Ra " << *ra << '\n';

    // What the camera's own curve gives without the lamp's spectrum: the weighted curve in codes and in
    // light, read as if it were the spectrum. Figures for the README, not a requirement.
    for (const bool linear : {false, true}) {
        std::vector<std::string> args = {"--output", p.scratch.Path("raw.csv"), p.led};
        if (linear)
            args.insert(args.begin(), "--linear");
        ASSERT_EQ(RunTool(p.Args(args)).code, 0);
        const CsvRows raw = ParseCsv(test::ReadText(p.scratch.Path("raw.csv")));
        std::vector<double> nm;
        std::vector<double> power;
        for (size_t i = 1; i < raw.size(); ++i) {
            nm.push_back(ToDouble(raw[i][0]));
            power.push_back(ToDouble(raw[i][4]));
        }
        const LightMetrics plain = MeasureLight(Spectrum(nm, power));
        std::cout << (linear ? "camera curve in light" : "camera curve in codes") << ": x " << plain.xy.x
                  << " y " << plain.xy.y << " CCT "
                  << (plain.temperature.kelvin ? std::to_string(*plain.temperature.kelvin) : "-") << " Ra "
                  << (plain.rendering ? std::to_string(plain.rendering->ra) : "-") << '\n';
    }
}

// With --output-dir each picture gets its own figures beside its CSV; "-" writes them to standard output.
TEST(RunCliLightMeasurement, MetricsFollowTheOutputRules)
{
    Photos p;
    const std::string dir = p.scratch.Path("out");
    const test::CliResult inDir =
        RunTool(p.Args({"--linear", "--reference", p.halogen, "--reference-spectrum", "A", "--output-dir",
                        dir, "--metrics", "m.json", p.led}));
    ASSERT_EQ(inDir.code, 0) << inDir.err;
    EXPECT_TRUE(test::FileExists(dir + "/led.csv"));
    const std::string json = test::ReadText(dir + "/led.metrics.json");
    EXPECT_TRUE(JsonNumber(json, "cct")) << json;
    EXPECT_FALSE(test::FileExists(p.scratch.Path("m.json")));

    const test::CliResult toStdout =
        RunTool(p.Args({"--linear", "--reference", p.halogen, "--reference-spectrum", "A", "--output",
                        p.scratch.Path("o.csv"), "--metrics", "-", p.led}));
    ASSERT_EQ(toStdout.code, 0) << toStdout.err;
    EXPECT_EQ(toStdout.out, json);

    // From the configuration: the window's section gives the lamp, the command line's option wins.
    const std::string config =
        p.scratch.WriteText("c.ini", "[Photometrie]\nLinearesLicht=1\n[Lichtmessung]\nReferenzspektrum=A\n");
    const test::CliResult fromConfig =
        RunTool(p.Args({"--config", config, "--reference", p.halogen, "--output", p.scratch.Path("c.csv"),
                        "--metrics", "-", p.led}));
    ASSERT_EQ(fromConfig.code, 0) << fromConfig.err;
    EXPECT_EQ(fromConfig.out, json);
    const test::CliResult overridden =
        RunTool(p.Args({"--config", config, "--reference", p.halogen, "--reference-spectrum", "D65",
                        "--output", p.scratch.Path("d.csv"), "--metrics", "-", p.led}));
    ASSERT_EQ(overridden.code, 0) << overridden.err;
    EXPECT_NE(overridden.out, json);

    // Resampled, the spectrum column follows the grid.
    const test::CliResult resampled = RunTool(p.Args(
        {"--linear", "--reference", p.halogen, "--reference-spectrum", "A", "--resample", "5", p.led}));
    ASSERT_EQ(resampled.code, 0) << resampled.err;
    const CsvRows rows = ParseCsv(resampled.out);
    ASSERT_EQ(rows.size(), 82u);
    EXPECT_EQ(rows[0].back(), "spectrum");
}

// Figures that a light does not have are null: a green line is far off the Planckian locus, so it has no
// colour temperature and no colour rendering; a flat spectrum has no half-height width.
TEST(MetricsJsonTest, UndefinedFiguresAreNull)
{
    struct Case {
        const char* title;
        std::function<double(double)> power;
        std::vector<std::string> nulls;
        std::vector<std::string> numbers;
    };
    const std::vector<Case> cases = {
        {"green line",
         [](double nm) { return std::exp(-0.5 * std::pow((nm - 530) / 5, 2)); },
         {"cct", "ra", "r"},
         {"x", "y", "peak_wavelength", "fwhm", "dominant_wavelength", "purity"}},
        {"flat", [](double) { return 1.0; }, {"fwhm"}, {"cct", "ra"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const std::string json = MetricsJson(MeasureLight(Spectrum::Sampled(380, 780, 1, c.power)));
        ASSERT_EQ(json.front(), '{');
        ASSERT_EQ(json.substr(json.size() - 2), "}\n");
        for (const std::string& key : c.nulls)
            EXPECT_NE(json.find("\"" + key + "\":null"), std::string::npos) << key << ": " << json;
        for (const std::string& key : c.numbers)
            EXPECT_TRUE(JsonNumber(json, key)) << key << ": " << json;
    }
}

} // namespace
} // namespace fm
