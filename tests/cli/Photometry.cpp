/*
 * Runs the command-line tool on uniform grey PNGs and checks its photometry options: linear light,
 * subtracting a dark picture, averaging pictures, percent of a reference and absorbance. Each
 * option can come from the command line or from the configuration's Photometrie section, and
 * --no-dark or --no-linear overrides the section. Every test builds a PhotometryPictures set in a
 * fresh scratch folder, runs the tool through RunTool and parses its CSV. It then compares the
 * second column, and for absorbance the third, row by row. Faulty inputs must exit 1 and
 * impossible option combinations 2, with nothing on stdout and an existing output file left as it
 * was.
 */
#include "cli/RunCli.h"

#include "cli/support/CliFixtures.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <optional>

namespace fm {
namespace {

using test::CsvRows;
using test::ParseCsv;
using test::RunTool;
using test::Scratch;
using test::ToDouble;

// The light of an 8-bit sRGB code on a 0-255 scale (IEC 61966-2-1).
double Light(int code)
{
    // The code is scaled to 0..1 first. Code 10 falls on the straight segment (10/255/12.92·255 ≈
    // 0.77). Higher codes follow the power curve: 30 gives about 3.3, 120 about 47.9 and 200 about
    // 147.3.
    const double v = code / 255.0;
    return 255 * (v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
}

// Equal channels, so red, green, blue and the weighted value all read the same code; the picture
// is 600 × 300 unless a size is given.
QImage greyPicture(int code, int width = 600, int height = 300)
{
    return test::UniformImage(width, height, QColor(code, code, code));
}

// Holds one file per grey level used below, plus a picture one row short and a text file with a
// picture's name. Members initialise in declaration order, so scratch must stay first, because
// every later initialiser writes into it.
struct PhotometryPictures {
    Scratch scratch;
    std::string lamp = scratch.SavePng("lamp.png", greyPicture(200));
    std::string sample = scratch.SavePng("sample.png", greyPicture(120));
    std::string darker = scratch.SavePng("darker.png", greyPicture(100));
    std::string brighter = scratch.SavePng("brighter.png", greyPicture(140));
    std::string black = scratch.SavePng("black.png", greyPicture(10));
    std::string dark = scratch.SavePng("dark.png", greyPicture(30));
    std::string smallDark = scratch.SavePng("small.png", greyPicture(30, 600, 299));
    std::string notAPicture = scratch.WriteText("broken.png", "no picture");
};

// Uniform pictures give the same value at every position; the weighted curve's factors add up to 1.
TEST(RunCliPhotometry, OptionsGiveLightLessDarkOverTheReference)
{
    PhotometryPictures p;
    // Switches on linear light and the dark picture from the configuration alone, so the cases
    // below can turn each off by option and see which one remains.
    const std::string config = p.scratch.WriteText(
        "c.ini", "[FormMain]\nEditXS=100\nEditYS=100\nEditYE=200\nEditWidth=50\nEditXE=500\n"
                 "EditLS=400\nEditLE=800\nEditG=0.5\nEditB=0.2\nEditR=0.3\nEditLim=10\n"
                 "[Photometrie]\nLinearesLicht=1\nDunkelbild=" +
                     p.dark + "\n");
    // Everything is off here, and Absorbanz=1 is set with no reference anywhere; the last case
    // shows this neither adds an absorbance column nor fails the run.
    const std::string configOff =
        p.scratch.WriteText("off.ini", "[Photometrie]\nLinearesLicht=0\nDunkelbild=\nAbsorbanz=1\n");
    // One run per case: its arguments, the exact header and the value every row's second column
    // must hold.
    struct Case {
        const char* title;
        std::vector<std::string> args;
        std::vector<std::string> header;
        double value;                     // red (absolute) or relative
        std::optional<double> absorbance; // when the column is there and filled
    };
    // The dark picture is subtracted from both sample and lamp in linear light: (47.9 − 3.3) /
    // (147.3 − 3.3) ≈ 0.31, so about 31 % relative and an absorbance of about 0.51.
    const double transmittance = (Light(120) - Light(30)) / (Light(200) - Light(30));
    // Cases in codes read 120 as it is, or 120 − 30 = 90 with the dark picture. Linear cases read
    // Light(120). Averaging the codes 100 and 140 gives 120.
    const std::vector<Case> cases = {
        {"codes", {p.sample}, {"wavelength", "red", "green", "blue", "weighted"}, 120, {}},
        {"linear",
         {"--linear", p.sample},
         {"wavelength", "red", "green", "blue", "weighted"},
         Light(120),
         {}},
        {"dark", {"--dark", p.dark, p.sample}, {"wavelength", "red", "green", "blue", "weighted"}, 90, {}},
        {"average of codes",
         {"--average", p.darker, p.brighter},
         {"wavelength", "red", "green", "blue", "weighted"},
         120,
         {}},
        {"linear less dark over the reference",
         {"--linear", "--dark", p.dark, "--reference", p.lamp, "--absorbance", p.sample},
         {"wavelength", "relative", "absorbance"},
         100 * transmittance,
         -std::log10(transmittance)},
        {"the same from the configuration",
         {"--config", config, "--reference", p.lamp, "--absorbance", p.sample},
         {"wavelength", "relative", "absorbance"},
         100 * transmittance,
         -std::log10(transmittance)},
        {"the configuration's dark picture and linear light switched off",
         {"--config", config, "--no-dark", "--no-linear", p.sample},
         {"wavelength", "red", "green", "blue", "weighted"},
         120,
         {}},
        {"the configuration's dark picture switched off",
         {"--config", config, "--no-dark", p.sample},
         {"wavelength", "red", "green", "blue", "weighted"},
         Light(120),
         {}},
        {"the configuration's linear light switched off",
         {"--config", config, "--no-linear", p.sample},
         {"wavelength", "red", "green", "blue", "weighted"},
         90,
         {}},
        {"configuration off, absorbance there without a reference",
         {"--config", configOff,    "--set", "EditWidth=25", "--set", "EditXS=10",  "--set", "EditYS=100",
          "--set",    "EditXE=500", "--set", "EditYE=150",   "--set", "EditLS=400", "--set", "EditLE=800",
          "--set",    "EditR=0.3",  "--set", "EditG=0.5",    "--set", "EditB=0.2",  p.sample},
         {"wavelength", "red", "green", "blue", "weighted"},
         120,
         {}},
    };
    // Each case runs on its own, and SCOPED_TRACE names it in any failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const test::CliResult result = RunTool(c.args);
        ASSERT_EQ(result.code, 0) << result.err;
        const CsvRows rows = ParseCsv(result.out);
        // More than ten rows, so the per-row checks can't pass on a nearly empty output.
        ASSERT_GT(rows.size(), 10u);
        EXPECT_EQ(rows[0], c.header);
        for (size_t i = 1; i < rows.size(); ++i) {
            ASSERT_EQ(rows[i].size(), c.header.size());
            // A relative tolerance of 0.1 %: 0.12 for a value of 120, about 0.03 for the 31 %
            // transmittance.
            EXPECT_NEAR(ToDouble(rows[i][1]), c.value, 1e-3 * std::abs(c.value)) << i;
            if (c.absorbance) {
                // Absolute tolerance, checked only where the case expects a filled absorbance
                // column.
                EXPECT_NEAR(ToDouble(rows[i][2]), *c.absorbance, 1e-4) << i;
            }
        }
    }
}

// The Photometrie section with linear light and absorbance off must give byte for byte the output
// of a configuration without that section. The gradient makes every position's value differ, so
// any change would show.
TEST(RunCliPhotometry, EverythingOffIsThePlainOutput)
{
    PhotometryPictures p;
    const std::string configOff =
        p.scratch.WriteText("off.ini", "[FormMain]\nEditXS=10\nEditYS=5\nEditXE=500\nEditYE=250\nEditLS=1\n"
                                       "EditLE=2\nEditWidth=4\nEditR=1\nEditG=1\nEditB=1\n"
                                       "[Photometrie]\nLinearesLicht=0\nAbsorbanz=0\n");
    const std::string configPlain = p.scratch.WriteText(
        "plain.ini",
        "[FormMain]\nEditXS=10\nEditYS=5\nEditXE=500\nEditYE=250\nEditLS=1\nEditLE=2\nEditWidth=4\nEditR=1\n"
        "EditG=1\nEditB=1\n");
    const std::string gradient = p.scratch.SavePng("gradient.png", test::HorizontalGradient(600, 300));
    // Once without extra arguments, once with --reference appended after the picture.
    for (const auto& extra : std::vector<std::vector<std::string>>{{}, {"--reference", p.lamp}}) {
        std::vector<std::string> off = {"--config", configOff, gradient};
        std::vector<std::string> plain = {"--config", configPlain, gradient};
        off.insert(off.end(), extra.begin(), extra.end());
        plain.insert(plain.end(), extra.begin(), extra.end());
        const test::CliResult a = RunTool(off);
        const test::CliResult b = RunTool(plain);
        ASSERT_EQ(a.code, 0) << a.err;
        EXPECT_EQ(a.out, b.out);
    }
}

// Switched off, the configuration's dark picture is no input at all: neither read nor guarded.
TEST(RunCliPhotometry, NoDarkIgnoresTheConfigurationsDarkPicture)
{
    PhotometryPictures p;
    // Three darks: a file that is no picture, a missing file and one a row short. Each fails as a
    // dark picture, as the run without --no-dark shows by exiting 1.
    for (const std::string& dark : {p.notAPicture, p.scratch.Path("none.png"), p.smallDark}) {
        SCOPED_TRACE(dark);
        const std::string config =
            p.scratch.WriteText("dark.ini", "[FormMain]\nEditXS=10\nEditYS=5\nEditXE=500\nEditYE=250\n"
                                            "[Photometrie]\nDunkelbild=" +
                                                dark + "\n");
        const test::CliResult plain = RunTool({"--config", config, "--no-dark", p.sample});
        ASSERT_EQ(plain.code, 0) << plain.err;
        // With --no-dark, stderr stays empty: the ignored dark picture doesn't even cause a
        // warning.
        EXPECT_EQ(plain.err, "");
        EXPECT_EQ(RunTool({"--config", config, p.sample}).code, 1);
    }
}

TEST(RunCliPhotometry, NoLightThroughLeavesTheAbsorbanceEmpty)
{
    PhotometryPictures p;
    // Darker than the dark picture: the transmittance is below 0, and no absorbance would be true.
    const test::CliResult result =
        RunTool({"--dark", p.dark, "--reference", p.lamp, "--absorbance", p.black});
    ASSERT_EQ(result.code, 0) << result.err;
    const CsvRows rows = ParseCsv(result.out);
    ASSERT_GT(rows.size(), 10u);
    // In codes, (10 − 30) / (200 − 30) ≈ −0.118, so every relative value is about −11.8 % and the
    // absorbance cell is left blank.
    for (size_t i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 3u);
        EXPECT_LT(ToDouble(rows[i][1]), 0);
        EXPECT_EQ(rows[i][2], "");
    }
    // A minus sign must follow a comma in the raw text, so the negative values are written out
    // rather than clamped or blanked.
    EXPECT_NE(result.out.find(",-"), std::string::npos);
}

TEST(RunCliPhotometry, BadInputIsRefusedWithAMessage)
{
    // An output file with old content shows that a refused run writes nothing to --output.
    PhotometryPictures p;
    const std::string output = p.scratch.WriteText("out.csv", "old");
    struct Case {
        const char* title;
        std::vector<std::string> args;
        int code;
        const char* message;
    };
    // Exit 1 for inputs that fail when read or compared, 2 for option combinations that can't
    // work. Each message only has to appear somewhere in stderr.
    const std::vector<Case> cases = {
        {"dark of another size",
         {"--dark", p.smallDark, "--output", output, p.sample},
         1,
         "Das Dunkelbild ist 600 × 299 Pixel groß, das Bild aber 600 × 300 Pixel"},
        {"unreadable dark",
         {"--dark", p.notAPicture, "--output", output, p.sample},
         1,
         "enthält kein lesbares Bild"},
        {"missing dark", {"--dark", p.scratch.Path("none.png"), p.sample}, 1, "none.png"},
        {"average of one picture", {"--average", p.sample}, 2, "--average braucht mindestens zwei Bilder"},
        {"absorbance without a reference",
         {"--absorbance", p.sample},
         2,
         "--absorbance geht nur mit --reference"},
        {"averaged pictures of unequal sizes",
         {"--average", "--output", output, p.sample, p.smallDark},
         1,
         "Die gemittelten Bilder müssen gleich groß sein"},
        {"averaged picture unreadable",
         {"--average", "--output", output, p.sample, p.notAPicture},
         1,
         "broken.png enthält kein lesbares Bild"},
        {"dark of another size for the reference",
         {"--dark", p.smallDark, "--reference", p.lamp, p.sample},
         1,
         "Das Dunkelbild ist 600 × 299 Pixel groß"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const test::CliResult result = RunTool(c.args);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
    // Checked once after every case: none of the runs that named this file replaced it.
    EXPECT_EQ(test::ReadText(output), "old");
}

} // namespace
} // namespace fm
