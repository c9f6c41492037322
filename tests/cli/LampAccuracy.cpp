#include "LightPhotoRenderer.h"
#include "cli/support/CliFixtures.h"
#include "cli/support/JsonFields.h"
#include "cli/support/LampSpectra.h"
#include "export/OutputFiles.h"
#include "light/LightMetrics.h"
#include "light/ReferenceLight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fm {
namespace {

using fmtest::Exposure;
using test::CsvRows;
using test::JsonArray;
using test::JsonNumber;
using test::ParseCsv;
using test::RunTool;
using test::Scratch;
using test::ToDouble;

// A studio halogen lamp.
double halogen3200(double nm)
{
    return fmtest::BlackBody(nm, 3200);
}

// The figures the goals are set for.
struct Figures {
    double x = 0;
    double y = 0;
    double cct = 0;
    double duv = 0;
    double ra = 0;
    double r9 = 0;
};

// Not a number for a figure the light does not have.
Figures figuresOf(const LightMetrics& metrics)
{
    const std::optional<ColorRendering>& rendering = metrics.rendering;
    return {metrics.xy.x,
            metrics.xy.y,
            metrics.temperature.kelvin.value_or(NAN),
            metrics.temperature.duv,
            rendering ? rendering->ra : NAN,
            rendering ? rendering->r[8] : NAN};
}

Figures figuresOf(const std::string& json)
{
    const std::vector<double> r = JsonArray(json, "r");
    EXPECT_EQ(r.size(), 14u) << json;
    const auto value = [&json](const char* key) {
        const std::optional<double> number = JsonNumber(json, key);
        EXPECT_TRUE(number) << key << ": " << json;
        return number.value_or(NAN);
    };
    return {value("x"), value("y"), value("cct"), value("duv"), value("ra"), r.size() == 14 ? r[8] : NAN};
}

// A spectrum from a CSV column (index `column`), the rows with a value from `fromNm` to `toNm`, each value
// times `weight` at its wavelength.
Spectrum csvSpectrum(const std::string& csv, size_t column, double fromNm, double toNm,
                     const std::function<double(double)>& weight)
{
    const CsvRows rows = ParseCsv(csv);
    std::vector<double> nm;
    std::vector<double> power;
    for (size_t i = 1; i < rows.size(); ++i) {
        const double at = ToDouble(rows[i][0]);
        if (column < rows[i].size() && !rows[i][column].empty() && at >= fromNm && at <= toNm) {
            nm.push_back(at);
            power.push_back(ToDouble(rows[i][column]) * weight(at));
        }
    }
    return Spectrum(nm, power);
}

// A row of the README's table.
std::string row(const std::string& lamp, const char* what, const Figures& f)
{
    char text[200];
    std::snprintf(text, sizeof text, "| %s | %s | %.4f | %.4f | %.0f K | %+.4f | %.1f | %.1f |\n",
                  lamp.c_str(), what, f.x, f.y, f.cct, f.duv, f.ra, f.r9);
    return text;
}

// The reference lamp: a halogen lamp of a temperature, and how --reference-spectrum names its spectrum.
struct ReferenceLamp {
    double kelvin;
    const char* name;
};

struct LampCase {
    const char* title;
    double (*power)(double nm);
    ReferenceLamp reference;
    double level; // the lamp photos' exposure (the reference's is 0.9)
    int photos;   // lamp photos averaged
};

// One lamp photographed with the reference lamp and with the light off, each at its own exposure and with
// its own noise (seeds from `seed` on): the reference at the camera's lowest gain, the lamp at twice that
// gain, the dark picture at the lamp's settings.
class Session {
public:
    Session(const LampCase& lamp, uint64_t seed) : m_lamp(lamp)
    {
        // A slit image 48 pixels tall and a line 31 wide: the rows it averages take the noise down.
        fmtest::LightScene scene;
        scene.height = 80;
        scene.row = 40;
        scene.slitHalfHeight = 24;
        scene.blackLevel = 0.01;
        const fmtest::LightPhotoRenderer renderer(scene);
        const double kelvin = lamp.reference.kelvin;
        m_reference = save("reference.png",
                           renderer.Photo([kelvin](double nm) { return fmtest::BlackBody(nm, kelvin); },
                                          Exposure{0.9, 0.0015, 0.00015, seed}));
        m_dark = save("dark.png", renderer.DarkPhoto(Exposure{0, 0.003, 0, seed + 1}));
        if (lamp.photos > 1)
            m_photos.push_back("--average");
        for (int i = 0; i < lamp.photos; ++i)
            m_photos.push_back(
                save("lamp" + std::to_string(i) + ".png",
                     renderer.Photo(lamp.power, Exposure{lamp.level, 0.003, 0.0003, seed + 2 + i})));
        m_line = renderer.LineSettings(31);
    }

    // The light measured as the README says: linear light, the dark picture, the reference and its lamp.
    std::string Metrics() const
    {
        const std::string path = m_scratch.Path("lamp.json");
        run({"--linear", "--dark", m_dark, "--reference", m_reference, "--reference-spectrum",
             m_lamp.reference.name, "--output", m_scratch.Path("lamp.csv"), "--metrics", path});
        return test::ReadText(path);
    }

    // The camera's weighted curve in codes (of the photos' mean), read as if it were the spectrum.
    Spectrum CameraCurve() const
    {
        const std::string path = m_scratch.Path("plain.csv");
        run({"--output", path});
        return csvSpectrum(test::ReadText(path), 4, 0, 1e9, [](double) { return 1.0; });
    }

    // The ratio of the camera codes (less the dark picture's; of the photos' mean), times the reference
    // lamp's spectrum, over the range where the measurement had a reference: what linear light takes away.
    Spectrum EncodedRatio(double fromNm, double toNm) const
    {
        const std::string path = m_scratch.Path("encoded.csv");
        run({"--dark", m_dark, "--reference", m_reference, "--output", path});
        const ReferenceLight lamp = ReferenceLight::Parse(m_lamp.reference.name);
        return csvSpectrum(test::ReadText(path), 1, fromNm, toNm,
                           [&lamp](double nm) { return lamp.ValueAt(nm); });
    }

private:
    std::string save(const std::string& name, const Bitmap32& picture) const
    {
        const std::string path = m_scratch.Path(name);
        WriteBitmapPng(picture, path);
        return path;
    }
    // The command line with the line's fields, `args` and the lamp's photos.
    void run(std::vector<std::string> args) const
    {
        args.insert(args.begin(), m_line.begin(), m_line.end());
        args.insert(args.end(), m_photos.begin(), m_photos.end());
        const test::CliResult result = RunTool(args);
        EXPECT_EQ(result.code, 0) << result.err;
    }

    LampCase m_lamp;
    Scratch m_scratch;
    std::string m_reference;
    std::vector<std::string> m_photos; // with --average before them when more than one
    std::string m_dark;
    std::vector<std::string> m_line;
};

void expectClose(const Figures& measured, const Figures& truth)
{
    EXPECT_NEAR(measured.x, truth.x, 0.001);
    EXPECT_NEAR(measured.y, truth.y, 0.001);
    EXPECT_NEAR(measured.cct, truth.cct, 0.005 * truth.cct);
    EXPECT_NEAR(measured.duv, truth.duv, 0.001);
    EXPECT_NEAR(measured.ra, truth.ra, 1.0);
    EXPECT_NEAR(measured.r9, truth.r9, 3.0);
}

// Six kinds of lamp, each photographed at its own exposure beside a halogen reference and with the light off,
// measured by the command line: the figures are the lamp's true ones (from its spectrum over all of 380-780
// nm at 1 nm, also where the reference was too faint to measure) to |dx|, |dy| <= 0.001, 0.5 % of the colour
// temperature, 0.001 in Duv, 1 in Ra and 3 in R9. Beside them, not required: the camera's curve and the ratio
// of codes taken as the spectrum, for the README.
TEST(RunCliLightMeasurement, SixLampKindsMeasureToTheirTrueFigures)
{
    const ReferenceLamp illuminantA{fmtest::kIlluminantAKelvin, "A"};
    const std::vector<LampCase> lamps = {
        // Exposed for its brightest line, most of its light is dim and noisy: four photos averaged.
        {"triband fluorescent", test::TribandFluorescent, illuminantA, 0.7, 4},
        {"halophosphate fluorescent", test::HalophosphateFluorescent, illuminantA, 0.6, 1},
        {"cool white LED", test::CoolWhiteLed, illuminantA, 0.8, 1},
        {"warm white LED", fmtest::WarmWhiteLed, illuminantA, 0.5, 1},
        {"RGB LED mix", test::RgbLedMix, illuminantA, 0.75, 1},
        // Against a household halogen lamp dimmed to 2700 K, known by its temperature.
        {"halogen 3200 K", halogen3200, {2700, "planck:2700"}, 0.65, 1},
    };
    uint64_t seed = 1;
    for (const LampCase& lamp : lamps) {
        SCOPED_TRACE(lamp.title);
        const Session session(lamp, seed += 10);
        const std::string json = session.Metrics();
        const LightMetrics trueLight = MeasureLight(Spectrum::Sampled(380, 780, 1, lamp.power));
        ASSERT_TRUE(trueLight.temperature.kelvin && trueLight.rendering) << trueLight.temperature.reason;
        const Figures truth = figuresOf(trueLight);
        const Figures measured = figuresOf(json);
        expectClose(measured, truth);

        const std::vector<double> range = JsonArray(json, "range");
        ASSERT_EQ(range.size(), 2u) << json;
        const Figures camera = figuresOf(MeasureLight(session.CameraCurve()));
        const Figures encoded = figuresOf(MeasureLight(session.EncodedRatio(range[0], range[1])));
        std::ostringstream title;
        title << lamp.title << ", " << range[0] << "-" << range[1] << " nm";
        std::cout << row(title.str(), "true", truth) << row("", "measured", measured)
                  << row("", "camera curve", camera) << row("", "ratio of codes", encoded);
    }
}

} // namespace
} // namespace fm
