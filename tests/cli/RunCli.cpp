/*
 * Runs the command-line tool end to end through RunTool, and once directly through fm::RunCli, on
 * PNGs made in a scratch folder. It checks the CSV, the exit codes and the exact messages. The
 * tests cover default and configured line fields, --set and --config order, usage errors and
 * batches with --output-dir. They also cover single and combined outputs, write failures with the
 * system's reason, float overflow in fields, warnings for useless lines, percent of a reference
 * and the drawn overlay. Exit 0 means success, 1 a failed picture, reference or output, 2 a usage
 * error.
 */
#include "cli/RunCli.h"

#include "cli/support/CliFixtures.h"

#include "BadPictureFiles.h"

#include <gtest/gtest.h>

#include <sstream>

#include <QImage>

#include <filesystem>

namespace fm {
namespace {

using test::CsvRows;
using test::ParseCsv;
using test::RunTool;
using test::Scratch;
using test::ToDouble;

// Distinct channel codes, so a swapped channel would show in the CSV.
const QColor kColor(30, 60, 90);

// The weighted value of a strip of d equal samples: the sums weighted in extended precision, divided once.
double UniformWeighted(int r, int g, int b, float factorR, float factorG, float factorB, int d)
{
    // Each channel's strip sum is formed as a float (30 · 51 = 1530 for red) and multiplied by the
    // float factor in long double. The three products are added before one division by d, so the
    // CSV's value can be compared with ==.
    const long double sum = static_cast<long double>(factorR) * static_cast<float>(r * d) +
                            static_cast<long double>(factorG) * static_cast<float>(g * d) +
                            static_cast<long double>(factorB) * static_cast<float>(b * d);
    return static_cast<double>(sum / d);
}

int Grey(int x) // of test::HorizontalGradient(600, …)
{
    // Integer division: x = 50 gives 12750 / 599 = 21.
    return x * 255 / 599;
}

TEST(RunCli, DefaultFieldsOnAUniformPicture)
{
    Scratch scratch;
    const std::string picture = scratch.SavePng("uniform.png", test::UniformImage(600, 300, kColor));
    const test::CliResult result = RunTool({picture});
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.err, "");

    const CsvRows rows = ParseCsv(result.out);
    // With no options, the line, width, wavelengths and weights are the tool's own; the expected
    // weighted value assumes 51 samples per step.
    ASSERT_EQ(rows.size(), 1u + 414u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"wavelength", "red", "green", "blue", "weighted"}));
    EXPECT_EQ(rows[1][0], "400");
    EXPECT_EQ(rows.back()[0], "800");
    const double weighted = UniformWeighted(30, 60, 90, 0.3f, 0.5f, 0.2f, 51);
    double previous = 0;
    for (size_t i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 5u);
        // Wavelengths must rise strictly from 400 to 800.
        EXPECT_GT(ToDouble(rows[i][0]), previous);
        previous = ToDouble(rows[i][0]);
        EXPECT_EQ(rows[i][1], "30");
        EXPECT_EQ(rows[i][2], "60");
        EXPECT_EQ(rows[i][3], "90");
        // Exact equality: the channels print as whole codes, and the weighted value must equal
        // UniformWeighted to the last bit.
        EXPECT_EQ(ToDouble(rows[i][4]), weighted) << rows[i][4];
    }
}

TEST(RunCli, SetOptionsApplyInOrderAfterTheConfig)
{
    Scratch scratch;
    const std::string picture = scratch.SavePng("gradient.png", test::HorizontalGradient(600, 300));
    // The configuration's EditXS=10 and EditLS=1 lose to the --set options below even though
    // --config comes after them, while its EditWidth=3 stays because nothing sets it. EditXS is
    // set twice and the later 50 wins.
    const std::string config = scratch.WriteText("c.ini", "[FormMain]\nEditXS=10\nEditWidth=3\nEditLS=1\n");
    // A horizontal line at y 20 from x 50 to 60: ten steps, five samples of one column each.
    const test::CliResult result =
        RunTool({"--set",    "EditXS=1",  "--set", "EditXS=50",  picture, "--set=EditYS=20",
                 "--set",    "EditXE=60", "--set", "EditYE=20",  "--set", "EditLS=500",
                 "--config", config,      "--set", "EditLE=510", "--set", "EditR=1",
                 "--set",    "EditG=0",   "--set", "EditB=0"});
    ASSERT_EQ(result.code, 0) << result.err;
    const CsvRows rows = ParseCsv(result.out);
    ASSERT_EQ(rows.size(), 1u + 11u);
    for (int i = 0; i <= 10; ++i) {
        const std::string grey = std::to_string(Grey(50 + i));
        // With R = 1 and G = B = 0 the weighted column equals red, so all four values are the grey
        // at x = 50 + i, with one nanometre per step from 500.
        EXPECT_EQ(rows[i + 1], (std::vector<std::string>{std::to_string(500 + i), grey, grey, grey, grey}));
    }
}

TEST(RunCli, ConfigLoadsLikeTheFormStore)
{
    Scratch scratch;
    const std::string gradient = scratch.SavePng("gradient.png", test::HorizontalGradient(600, 300));
    const std::string uniform = scratch.SavePng("uniform.png", test::UniformImage(20, 10, kColor));

    // Missing keys give "0": width 0 is one sample, the green and blue weights are 0.
    const std::string section =
        scratch.WriteText("section.ini", "[FormMain]\nEditXS=10\nEditYS=10\nEditXE=14\nEditYE=10\n"
                                         "EditLS=500\nEditLE=600\nEditR=1\nCheckBoxRef=1\n");
    test::CliResult result = RunTool({"--config", section, gradient});
    ASSERT_EQ(result.code, 0) << result.err;
    CsvRows rows = ParseCsv(result.out);
    ASSERT_EQ(rows.size(), 1u + 5u);
    // Four steps from x 10 to 14 spread 500..600 in steps of 25, and every row has five columns,
    // so CheckBoxRef=1 in the configuration doesn't make this run relative.
    for (int i = 0; i <= 4; ++i) {
        const std::string grey = std::to_string(Grey(10 + i));
        EXPECT_EQ(rows[i + 1],
                  (std::vector<std::string>{std::to_string(500 + 25 * i), grey, grey, grey, grey}));
    }

    // Without the section every field is "0": a zero-length line at the origin.
    const std::string noSection = scratch.WriteText("other.ini", "[Other]\nEditXS=10\n");
    result = RunTool({"--config", noSection, uniform});
    ASSERT_EQ(result.code, 0) << result.err;
    // Weighted is 0 because every weight is 0, while the channels still read the colour at the
    // origin.
    EXPECT_EQ(result.out, "wavelength,red,green,blue,weighted\n0,30,60,90,0\n0,30,60,90,0\n0,30,60,90,0\n");
}

TEST(RunCli, UsageErrorsExitWithTwoAndTheUsage)
{
    Scratch scratch;
    const std::string picture = scratch.SavePng("p.png", test::UniformImage(4, 4, kColor));
    // Each case must exit 2, print nothing to stdout and show the usage in stderr.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--config", scratch.Path("missing.ini"), picture},
        {"--config", scratch.Path(""), picture},
        {picture, picture},
        {"--set", "EditXS", picture},
        {"--set", "Unknown=1", picture},
        {"--output", scratch.Path("a.csv"), "--output-dir", scratch.Path("d"), picture},
        {"--overlay", scratch.Path("o.png"), "--output-dir", scratch.Path("d"), picture, "--", "-other.png"},
        {"--frobnicate", picture},
        // Not configurations: a picture, a text without a section (each would give zeros in every field).
        {"--config", picture, picture},
        {"--config", scratch.WriteText("notizen.txt", "EditXS=10\nnur Text\n"), picture},
    };
    for (const auto& args : cases) {
        const test::CliResult result = RunTool(args);
        EXPECT_EQ(result.code, 2) << (args.empty() ? "" : args[0]);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find("Aufruf: farbmesser-cli"), std::string::npos) << result.err;
    }
    // No rejected run created the output folder.
    EXPECT_FALSE(test::FileExists(scratch.Path("d")));

    const test::CliResult help = RunTool({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.out.rfind("Aufruf: farbmesser-cli", 0), 0u);
    EXPECT_EQ(help.err, "");
    // A picture passed as --config also gets its own message besides the usage.
    EXPECT_NE(RunTool({"--config", picture, picture}).err.find("ist keine INI-Datei"), std::string::npos);

    // Help or version that cannot be written (a full disk, a closed pipe) is a failure, not a success.
    for (const char* option : {"--help", "--version"}) {
        // A stream with no buffer fails every write, so printing help or version must exit 1 with
        // a message on stderr.
        std::ostream unwritable(nullptr);
        std::ostringstream err;
        EXPECT_EQ(fm::RunCli({option}, unwritable, err, false), 1) << option;
        EXPECT_EQ(err.str(), "farbmesser-cli: In die Standardausgabe kann nicht geschrieben werden.\n");
    }
}

TEST(RunCli, BadPicturesFailAloneInABatch)
{
    Scratch scratch;
    const std::string good1 = scratch.SavePng("good1.png", test::UniformImage(600, 300, kColor));
    const std::string good2 = scratch.SavePng("good2.jpg.png", test::HorizontalGradient(600, 300));
    const std::string bad = scratch.WriteText("bad.png", "no picture in here");
    const std::string missing = scratch.Path("missing.png");
    const std::string dir = scratch.Path("new/out");

    // Two good pictures, an unreadable file and a missing one in one batch: the run exits 1 but
    // still writes a CSV for each good picture.
    const test::CliResult result = RunTool({"--output-dir", dir, good1, bad, missing, good2});
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("bad.png"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("Datei " + missing + " gibt es nicht.\n"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("Datei " + bad + " enthält kein lesbares Bild.\n"), std::string::npos)
        << result.err;

    EXPECT_EQ(ParseCsv(test::ReadText(dir + "/good1.csv")).size(), 415u);
    // good2.jpg.png becomes good2.jpg.csv: only the last extension is replaced.
    EXPECT_EQ(ParseCsv(test::ReadText(dir + "/good2.jpg.csv")).size(), 415u);
    EXPECT_FALSE(test::FileExists(dir + "/bad.csv"));
    EXPECT_FALSE(test::FileExists(dir + "/missing.csv"));
    // The folder, created along with its missing parent new, holds only the two CSVs.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 2);
}

TEST(RunCli, OutputFileIsReplacedOnlyOnSuccess)
{
    Scratch scratch;
    const std::string good = scratch.SavePng("good.png", test::UniformImage(600, 300, kColor));
    const std::string bad = scratch.WriteText("bad.png", "");
    const std::string csv = scratch.WriteText("result.csv", "old");

    // An empty file fails as a picture, and the CSV keeps its old text.
    test::CliResult result = RunTool({"--output", csv, bad});
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(test::ReadText(csv), "old");

    // --output may follow the picture, and the file then holds exactly what stdout would.
    result = RunTool({good, "--output", csv});
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(test::ReadText(csv), RunTool({good}).out);

    // A missing folder for --output is a write failure with exit 1, not a usage error.
    result = RunTool({"--output", scratch.Path("no/such/dir/x.csv"), good});
    EXPECT_EQ(result.code, 1);
    EXPECT_NE(result.err.find("kann nicht geschrieben werden"), std::string::npos) << result.err;
}

// A run that fails in any of its outputs leaves every earlier output file as it was, whichever fails.
TEST(RunCli, AFailedOutputLeavesEveryOldOutputAsItWas)
{
    Scratch scratch;
    const std::string good = scratch.SavePng("good.png", test::UniformImage(600, 300, kColor));
    const std::string csv = scratch.WriteText("old.csv", "old csv");
    const std::string peaks = scratch.WriteText("old.peaks.csv", "old peaks");
    const std::string overlay = scratch.WriteText("old.png", "old overlay");
    // Each case fails in a different one of three outputs; every old file must survive in all of
    // them.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string message; // the system's reason after the output's name, as a sentence
    };
    const std::string missingPeaks = scratch.Path("no/such/dir/p.csv");
    const std::string missingOverlay = scratch.Path("no/such/dir/o.png");
    // /dev/full can be opened, but every write to it fails for lack of space, so these cases fail
    // after the file is open.
    const Case cases[] = {
        {"overlay on a full device",
         {"--output", csv, "--peaks", peaks, "--overlay", "/dev/full", good},
         "In /dev/full kann nicht geschrieben werden: kein Platz mehr auf dem Datenträger.\n"},
        {"peaks into a missing folder",
         {"--output", csv, "--overlay", overlay, "--peaks", missingPeaks, good},
         "In " + missingPeaks + " kann nicht geschrieben werden: das Verzeichnis gibt es nicht.\n"},
        {"overlay into a missing folder",
         {"--output", csv, "--peaks", peaks, "--overlay", missingOverlay, good},
         "In " + missingOverlay + " kann nicht geschrieben werden: das Verzeichnis gibt es nicht.\n"},
        {"csv on a full device",
         {"--output", "/dev/full", "--peaks", peaks, "--overlay", overlay, good},
         "In /dev/full kann nicht geschrieben werden: kein Platz mehr auf dem Datenträger.\n"},
        {"overlay is a folder",
         {"--output", csv, "--peaks", peaks, "--overlay", scratch.Path(""), good},
         "In " + scratch.Path("") + " kann nicht geschrieben werden: es ist ein Verzeichnis, keine Datei.\n"},
        {"peaks below a file",
         {"--output", csv, "--overlay", overlay, "--peaks", csv + "/p.csv", good},
         "In " + csv + "/p.csv kann nicht geschrieben werden: ein Teil des Pfades ist kein Verzeichnis.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::CliResult result = RunTool(c.args);
        EXPECT_EQ(result.code, 1) << result.err;
        // The whole stderr is the picture's path and the one reason; nothing else is reported.
        EXPECT_EQ(result.err, good + ": " + c.message);
        EXPECT_EQ(test::ReadText(csv), "old csv");
        EXPECT_EQ(test::ReadText(peaks), "old peaks");
        EXPECT_EQ(test::ReadText(overlay), "old overlay");
    }
    // Four entries: good.png and the three old files, so no partial or temporary file is left
    // beside them.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.Path("")), {}), 4);

    // With all three outputs writable, all three are replaced.
    const test::CliResult result = RunTool({"--output", csv, "--peaks", peaks, "--overlay", overlay, good});
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(test::ReadText(csv), RunTool({good}).out);
    EXPECT_NE(test::ReadText(peaks), "old peaks");
    EXPECT_NE(test::ReadText(overlay), "old overlay");
}

// Each write failure says why, in the system's words put into German.
TEST(RunCli, WriteFailuresGiveTheSystemsReason)
{
    Scratch scratch;
    const std::string good = scratch.SavePng("good.png", test::UniformImage(600, 300, kColor));
    const std::string file = scratch.WriteText("file", "");
    const std::string other = scratch.SavePng("other.png", test::UniformImage(600, 300, kColor));

    // An output folder that is a file.
    test::CliResult result = RunTool({"--output-dir", file, good, other});
    // Failures of the output folder are prefixed with the program's name, while failures for one
    // picture's output are prefixed with that picture's path.
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.err, "farbmesser-cli: In " + file +
                              " kann nicht geschrieben werden: es ist eine Datei, kein Verzeichnis.\n");
    result = RunTool({"--output-dir", file + "/sub", good, other});
    EXPECT_EQ(result.err,
              "farbmesser-cli: In " + file +
                  "/sub kann nicht geschrieben werden: ein Teil des Pfades ist kein Verzeichnis.\n");

    // Folders and files that may not be written (root may write anywhere: the run gives up root).
    std::filesystem::permissions(scratch.Path("."), std::filesystem::perms::all);
    // locked allows reading and entering but not writing, and read-only.csv allows only reading.
    const std::string locked = scratch.Path("locked");
    std::filesystem::create_directory(locked);
    std::filesystem::permissions(
        locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                    std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
    const std::string readOnly = scratch.WriteText("read-only.csv", "old");
    std::filesystem::permissions(readOnly,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::others_read);
    std::vector<test::CliResult> results;
    // AsUnprivilegedUser reports whether it could run the block; when it couldn't, the permission
    // checks are skipped rather than failed.
    const bool ran = fmtest::AsUnprivilegedUser([&] {
        results.push_back(RunTool({"--output", locked + "/x.csv", good}));
        results.push_back(RunTool({"--output-dir", locked + "/neu", good, other}));
        results.push_back(RunTool({"--output", readOnly, good}));
    });
    if (ran) {
        ASSERT_EQ(results.size(), 3u);
        EXPECT_EQ(results[0].err,
                  good + ": In " + locked + "/x.csv kann nicht geschrieben werden: Zugriff verweigert.\n");
        EXPECT_EQ(results[1].err, "farbmesser-cli: In " + locked +
                                      "/neu kann nicht geschrieben werden: Zugriff verweigert.\n");
        EXPECT_EQ(results[2].err,
                  good + ": In " + readOnly + " kann nicht geschrieben werden: Zugriff verweigert.\n");
        // The refused write leaves the read-only file's old text.
        EXPECT_EQ(test::ReadText(readOnly), "old");
    }
}

TEST(RunCli, FieldOverflowIsAnErrorOfThePicture)
{
    Scratch scratch;
    const std::string picture = scratch.SavePng("p.png", test::UniformImage(600, 300, kColor));
    // 1e39 is beyond float's largest finite value, about 3.4e38, so the field overflows and the
    // picture fails with exit 1.
    const test::CliResult result = RunTool({"--set", "EditXS=1e39", picture});
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("Gleitkommaüberlauf"), std::string::npos) << result.err;

    // The message names the field: on the command line there is no field to point at. The first field
    // that overflows in the window's order is named.
    const struct {
        std::vector<std::string> sets;
        const char* field;
    } cases[] = {
        {{"EditXS=1e39"}, "EditXS"},
        {{"EditYS=-1e39"}, "EditYS"},
        {{"EditXE=1e39"}, "EditXE"},
        {{"EditYE=1e39"}, "EditYE"},
        {{"EditLS=1e400"}, "EditLS"},
        {{"EditLE=1e400"}, "EditLE"},
        {{"EditR=1e39"}, "EditR"},
        {{"EditG=1e39"}, "EditG"},
        {{"EditB=1e39"}, "EditB"},
        {{"EditWidth=1e39"}, "EditWidth"},
        {{"EditWidth=1e39", "EditXE=1e39", "EditLS=1e39"}, "EditLS"},
    };
    // In the last case EditLS is named although it comes last on the command line, so the order of
    // the --set options doesn't decide which field is reported.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        std::vector<std::string> args;
        for (const std::string& set : c.sets)
            args.insert(args.end(), {"--set", set});
        args.push_back(picture);
        const test::CliResult run = RunTool(args);
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.err, picture + ": Gleitkommaüberlauf im Feld " + c.field + ".\n");

        // The reference's fields are the same fields.
        args.insert(args.begin(), {"--reference", picture});
        // With a reference, that picture fails first with the same field, and then the run stops
        // because nothing can be measured relative to it.
        EXPECT_EQ(RunTool(args).err, picture + ": Gleitkommaüberlauf im Feld " + c.field +
                                         ".\nfarbmesser-cli: Ohne Referenz wird kein Bild gemessen.\n");
    }
}

// Lines that measure nothing useful keep their rows as ever, and stderr says what is wrong with them.
TEST(RunCli, LinesThatMeasureNothingKeepTheirRowsWithAWarning)
{
    Scratch scratch;
    const std::string picture = scratch.SavePng("p.png", test::UniformImage(600, 300, kColor));
    // A negative strip width measures nothing: every value is -0, yet the run exits 0 and warns
    // once.
    const test::CliResult result = RunTool({"--set", "EditWidth=-4", picture});
    ASSERT_EQ(result.code, 0) << result.err;
    const CsvRows rows = ParseCsv(result.out);
    ASSERT_EQ(rows.size(), 415u);
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_EQ(std::vector<std::string>(rows[i].begin() + 1, rows[i].end()),
                  (std::vector<std::string>{"-0", "-0", "-0", "-0"}));
    EXPECT_EQ(result.err,
              "farbmesser-cli: " + picture +
                  ": Die Streifenbreite ist negativ: es wird nichts gemessen, jeder Wert ist -0.\n");

    const struct {
        std::vector<std::string> sets;
        const char* warning;
    } cases[] = {
        {{"EditXS=700", "EditXE=900", "EditYS=10", "EditYE=10"}, "ganz außerhalb des Bildes"},
        {{"EditXS=10", "EditXE=10", "EditYS=10", "EditYE=10"}, "hat die Länge 0"},
        {{"EditXS=10", "EditXE=590", "EditYS=10", "EditYE=10"}, nullptr},
    };
    // A line wholly outside the picture and one of length 0 each warn; an ordinary line must leave
    // stderr empty.
    for (const auto& c : cases) {
        std::vector<std::string> args;
        for (const std::string& set : c.sets)
            args.insert(args.end(), {"--set", set});
        args.push_back(picture);
        const test::CliResult run = RunTool(args);
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_GT(ParseCsv(run.out).size(), 1u);
        if (c.warning)
            EXPECT_NE(run.err.find(c.warning), std::string::npos) << run.err;
        else
            EXPECT_EQ(run.err, "");
    }
}

TEST(RunCli, ReferenceGivesPercentOfTheReference)
{
    Scratch scratch;
    const std::string picture = scratch.SavePng("gradient.png", test::HorizontalGradient(600, 300));
    const test::CliResult absolute = RunTool({picture});
    ASSERT_EQ(absolute.code, 0) << absolute.err;
    const CsvRows absoluteRows = ParseCsv(absolute.out);

    // The gradient is its own reference with a limit of 50 %. Where its weighted value lies above
    // half the peak, the result is 100. Below, it is divided by the floor instead: weighted 60
    // against a floor of 120 gives 50.
    const test::CliResult result = RunTool({"--set", "EditLim=50", "--reference", picture, picture});
    ASSERT_EQ(result.code, 0) << result.err;
    const CsvRows rows = ParseCsv(result.out);
    ASSERT_EQ(rows.size(), absoluteRows.size());
    EXPECT_EQ(rows[0], (std::vector<std::string>{"wavelength", "relative"}));

    double peak = 0;
    for (size_t i = 1; i < absoluteRows.size(); ++i)
        peak = std::max(peak, ToDouble(absoluteRows[i][4]));
    // The peak goes through float before halving, so the floor matches a value held as float.
    const double floor = static_cast<double>(static_cast<float>(peak)) * 0.5;
    int belowFloor = 0;
    for (size_t i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 2u);
        EXPECT_EQ(rows[i][0], absoluteRows[i][0]);
        const double weighted = ToDouble(absoluteRows[i][4]);
        const double relative = ToDouble(rows[i][1]);
        if (weighted > floor) {
            EXPECT_NEAR(relative, 100, 1e-12) << i;
        } else {
            ++belowFloor;
            EXPECT_NEAR(relative, weighted / floor * 100, 1e-9) << i;
            EXPECT_LE(relative, 100);
        }
    }
    // More than 50 rows fall below the floor, so the second branch is actually exercised.
    EXPECT_GT(belowFloor, 50);
}

TEST(RunCli, ReferenceErrorsStopEverything)
{
    Scratch scratch;
    const std::string picture = scratch.SavePng("p.png", test::UniformImage(600, 300, kColor));
    const std::string bad = scratch.WriteText("bad.png", "x");
    const std::string dir = scratch.Path("out");

    // A series without its reference cannot be relative: nothing is measured, and the message says so.
    test::CliResult result = RunTool({"--reference", bad, "--output-dir", dir, picture});
    EXPECT_EQ(result.code, 1);
    EXPECT_NE(result.err.find("bad.png"), std::string::npos) << result.err;
    // The last line of stderr says no picture is measured, and the output folder gets no CSV.
    EXPECT_TRUE(result.err.ends_with("farbmesser-cli: Ohne Referenz wird kein Bild gemessen.\n"))
        << result.err;
    EXPECT_FALSE(test::FileExists(dir + "/p.csv"));

    // The limit's overflow is the field's error, not the reference picture's.
    result = RunTool({"--reference", picture, "--set", "EditLim=1e41", picture});
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.out, "");
    // Both lines are prefixed with the program's name; the overflow names the field, not a
    // picture's path.
    EXPECT_EQ(result.err, "farbmesser-cli: EditLim: Gleitkommaüberlauf.\n"
                          "farbmesser-cli: Ohne Referenz wird kein Bild gemessen.\n");
}

TEST(RunCli, OverlayIsThePictureWithTheMeasurementDrawnInWhite)
{
    Scratch scratch;
    const std::string picture = scratch.SavePng("p.png", test::UniformImage(600, 300, kColor));
    const std::string overlay = scratch.Path("overlay.png");
    const test::CliResult result = RunTool({"--overlay", overlay, picture});
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(ParseCsv(result.out).size(), 415u);

    // Read back as PNG at the picture's size, then converted to RGB32 so pixel() can be compared
    // with 0xFFFFFFFF.
    QImage image(QString::fromStdString(overlay), "PNG");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(600, 300));
    image = image.convertToFormat(QImage::Format_RGB32);
    // On the measurement line from (100, 100) to (500, 200) where it crosses a pixel centre.
    EXPECT_EQ(image.pixel(300, 150), 0xFFFFFFFFu);
    EXPECT_EQ(image.pixel(5, 5), kColor.rgb());
    EXPECT_EQ(image.pixel(590, 290), kColor.rgb());
    // Drawing may only brighten: every pixel stays at or above the colour in each channel, and
    // more than 100 are pure white.
    int white = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            EXPECT_TRUE(qRed(pixel) >= 30 && qGreen(pixel) >= 60 && qBlue(pixel) >= 90) << x << ',' << y;
            white += pixel == 0xFFFFFFFFu;
        }
    EXPECT_GT(white, 100);
}

} // namespace
} // namespace fm
