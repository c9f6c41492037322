/*
 * Tests ParseCliOptions on whole command lines: where options may stand, how "--" ends them, which
 * combinations throw CliUsageError, and what each option leaves in CliOptions. Other tests tie the
 * option table, the help and usage texts and the README synopsis together, so a row added to
 * CliOptionTable must show in the help under its label, in the usage by its name and in the
 * README's synopsis block. CsvPathInDir and PeaksPathInDir are checked for the file names they
 * derive from a picture path.
 */
#include "cli/CliOptions.h"
#include "cli/CliOptionTable.h"
#include "cli/CliUsageError.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <utility>

namespace fm {
namespace {

using Args = std::vector<std::string>;
using Settings = std::vector<std::pair<std::string, std::string>>;

TEST(CliOptions, TakesEveryOptionWhereverItStands)
{
    // Options stand before, between and after the picture, and --set comes both as two arguments
    // and as --set=... The value is split at the first '=' only, so EditR=1=2 gives the value
    // "1=2" and EditLE= gives an empty value.
    const CliOptions options =
        ParseCliOptions({"--set", "EditXS=5", "a.png", "--config", "c.ini", "--set=EditLE=", "--reference",
                         "r.png", "--output-dir", "out", "--overlay", "o.png", "--set", "EditR=1=2"});
    EXPECT_FALSE(options.help);
    EXPECT_EQ(options.configFile, "c.ini");
    // The settings keep the order they were given in, as name and value pairs.
    EXPECT_EQ(options.fieldSettings, (Settings{{"EditXS", "5"}, {"EditLE", ""}, {"EditR", "1=2"}}));
    EXPECT_EQ(options.referencePicture, "r.png");
    EXPECT_EQ(options.outputDir, "out");
    // Without --output, outputFile stays unset while outputDir holds the directory.
    EXPECT_FALSE(options.outputFile);
    EXPECT_EQ(options.overlayFile, "o.png");
    EXPECT_EQ(options.pictures, Args{"a.png"});
}

TEST(CliOptions, DoubleDashEndsTheOptions)
{
    // Every argument after "--" is a picture, even one that looks like an option, so help stays
    // false and the trailing --set needs no value.
    const CliOptions options = ParseCliOptions({"--output-dir", "d", "--", "--help", "-x.png", "--set"});
    EXPECT_FALSE(options.help);
    EXPECT_EQ(options.pictures, (Args{"--help", "-x.png", "--set"}));
}

TEST(CliOptions, HelpNeedsNoPicture)
{
    EXPECT_TRUE(ParseCliOptions({"--help"}).help);
    // --help is recognised after pictures too, and a single picture is not required with it.
    EXPECT_TRUE(ParseCliOptions({"a.png", "b.png", "--help"}).help);
}

TEST(CliOptions, RefusesCommandLinesThatCannotRun)
{
    // Each case must throw CliUsageError. Two pictures with x/a.png and y/a.jpg are refused
    // because both would map to d/a.csv, as the naming test shows. --jobs must be a plain integer
    // from 1 to 256, since 256 passes below and 257 fails. A single --calibrate point is refused,
    // and so are points mixed with --auto-calibrate.
    const std::vector<Args> cases = {
        {},
        {"--set", "EditXS=1"},
        {"a.png", "b.png"},
        {"--output", "x.csv", "a.png", "b.png"},
        {"--output", "x.csv", "--output-dir", "d", "a.png"},
        {"--output-dir", "d", "--overlay", "o.png", "a.png", "b.png"},
        {"--set", "EditXS", "a.png"},
        {"--set", "editxs=1", "a.png"},
        {"--set", "CheckBoxRef=1", "a.png"},
        {"--set", "=1", "a.png"},
        {"--bogus", "a.png"},
        {"-o", "x.csv", "a.png"},
        {"a.png", "--config"},
        {"a.png", "--output"},
        {"--config", "a.ini", "--config", "b.ini", "a.png"},
        {"--output", "", "a.png"},
        {"--output-dir", "d", "x/a.png", "y/a.jpg"},
        {"--saturation=1", "a.png"},
        {"--resample", "a.png"},
        {"--resample", "0", "a.png"},
        {"--resample", "1", "--resample", "2", "a.png"},
        {"--linear=1", "a.png"},
        {"--absorbance", "a.png"},
        {"--average", "a.png"},
        {"--average=yes", "a.png", "b.png"},
        {"--dark", "a.png"},
        {"--dark", "", "a.png"},
        {"--dark", "d.png", "--dark", "e.png", "a.png"},
        {"--dark", "d.png", "--no-dark", "a.png"},
        {"--no-dark", "--dark=d.png", "a.png"},
        {"--no-dark=1", "a.png"},
        {"--linear", "--no-linear", "a.png"},
        {"--no-linear", "--linear", "a.png"},
        {"--no-linear=1", "a.png"},
        {"--jobs", "a.png"},
        {"--jobs", "0", "a.png"},
        {"--jobs", "-1", "a.png"},
        {"--jobs", "2.5", "a.png"},
        {"--jobs", "+2", "a.png"},
        {"--jobs", " 2", "a.png"},
        {"--jobs", "257", "a.png"},
        {"--jobs", "99999999999", "a.png"},
        {"--jobs=", "a.png"},
        {"--jobs", "2", "--jobs", "2", "a.png"},
        {"--version=1"},
        {"--calibrate", "1,2=500", "a.png"},
        {"--calibrate", "1,2=500", "--calibrate", "3,4=600", "--auto-calibrate", "cfl", "a.png"},
        {"--calibrate", "1,2,3=500", "--calibrate", "3,4=600", "a.png"},
        {"--calibrate", "1.5,2=nan", "--calibrate", "3,4=600", "a.png"},
        {"--calibrate", "1,2=inf", "--calibrate", "3,4=600", "a.png"},
        {"--calibrate", "1,2=0", "--calibrate", "3,4=600", "a.png"},
        {"--calibrate", " 1,2=500", "--calibrate", "3,4=600", "a.png"},
        {"--calibrate", "1,2=", "--calibrate", "3,4=600", "a.png"},
        {"--calibrate", "=500", "--calibrate", "3,4=600", "a.png"},
        {"--auto-calibrate", "xenon", "a.png"},
        {"--auto-calibrate", "", "a.png"},
        {"--auto-calibrate", "cfl", "--auto-calibrate", "hg", "a.png"},
        {"--peaks", "a.csv", "--peaks", "b.csv", "a.png"},
        {"--peaks", "", "a.png"},
        {"a.png", "--peaks"},
    };
    // The arguments are joined with spaces so that a failing expectation names its command line.
    for (const Args& args : cases) {
        std::string line;
        for (const std::string& arg : args)
            line += arg + ' ';
        EXPECT_THROW(ParseCliOptions(args), CliUsageError) << line;
    }
}

// Each row of the option table as the parser takes it: a value option wants its value, a switch refuses
// one, and the help lists the option under its label.
TEST(CliOptions, TheParserAndTheHelpKnowEveryRowOfTheTable)
{
    const std::string help = CliHelpText();
    const std::string usage = CliUsageText();
    for (const CliOption& row : CliOptionTable()) {
        SCOPED_TRACE(row.name);
        // The label must start a help line after two spaces. For a newline found at position p,
        // the label starts at p+3 and the character right after it sits at p+3+size. That
        // character must be white space, so a label that is only the prefix of a longer label
        // fails.
        const size_t label = help.find("\n  " + row.label);
        ASSERT_NE(label, std::string::npos);
        EXPECT_TRUE(std::isspace(static_cast<unsigned char>(help[label + 3 + row.label.size()])));
        EXPECT_NE(usage.find(row.name), std::string::npos);
        // Returns the text of the CliUsageError, or an empty string when the arguments parse.
        auto message = [](const Args& args) {
            try {
                ParseCliOptions(args);
            } catch (const CliUsageError& error) {
                return std::string(error.what());
            }
            return std::string();
        };
        // A value option given last lacks its value. In the name= form with an empty value it may
        // be refused, but never as an unknown option.
        if (TakesValue(row)) {
            EXPECT_EQ(message({"a.png", row.name}), "Option " + row.name + " braucht einen Wert.");
            EXPECT_EQ(message({row.name + "=", "a.png"}).find("Unbekannte Option"), std::string::npos);
        } else if (row.argument == CliArgument::None) {
            // A switch given a value with = is refused with a message of its own.
            EXPECT_EQ(message({row.name + "=1", "a.png"}), "Option " + row.name + " nimmt keinen Wert.");
        } else {
            // For the remaining rows the =1 form is not recognised at all, and an unknown --bogus
            // after the option raises no error, even with no picture given.
            EXPECT_EQ(message({row.name + "=1", "a.png"}), "Unbekannte Option " + row.name + ".");
            EXPECT_EQ(message({row.name, "--bogus"}), "");
        }
    }
}

TEST(CliOptions, SaturationAndResampleStep)
{
    EXPECT_FALSE(ParseCliOptions({"a.png"}).saturation);
    EXPECT_FALSE(ParseCliOptions({"a.png"}).resampleStep);
    EXPECT_TRUE(ParseCliOptions({"a.png", "--saturation"}).saturation);
    const std::vector<std::pair<std::string, double>> steps = {
        {"1", 1}, {"0.5", 0.5}, {"0,25", 0.25}, {"2e-3", 0.002}, {"10", 10}};
    for (const auto& [text, step] : steps) {
        EXPECT_EQ(ParseCliOptions({"--resample", text, "a.png"}).resampleStep, step) << text;
        EXPECT_EQ(ParseCliOptions({"--resample=" + text, "a.png"}).resampleStep, step) << text;
    }
}

TEST(CliOptions, PhotometryOptionsAreUnsetUntilGiven)
{
    // Every photometric option stays unset, not false, when it is not given.
    const CliOptions none = ParseCliOptions({"a.png"});
    EXPECT_FALSE(none.linear);
    EXPECT_FALSE(none.darkPicture);
    EXPECT_FALSE(none.absorbance);
    EXPECT_FALSE(none.average);
    EXPECT_FALSE(none.noDark);
    // A repeated --no-linear is accepted and sets linear to false rather than leaving it unset.
    // Mixing --dark with --no-dark, in either order, is refused above.
    const CliOptions off = ParseCliOptions({"--no-linear", "--no-dark", "--no-linear", "a.png"});
    EXPECT_EQ(off.linear, false);
    EXPECT_TRUE(off.noDark);
    EXPECT_FALSE(off.darkPicture);
    const CliOptions all = ParseCliOptions(
        {"--linear", "--dark=d.png", "--reference", "r.png", "--absorbance", "--average", "a.png", "b.png"});
    EXPECT_EQ(all.linear, true);
    EXPECT_EQ(all.darkPicture, "d.png");
    EXPECT_EQ(all.absorbance, true);
    EXPECT_TRUE(all.average);
    // Averaged pictures make one CSV: no output directory needed.
    EXPECT_EQ(all.pictures, (std::vector<std::string>{"a.png", "b.png"}));
}

TEST(CliOptions, JobsAndVersion)
{
    // jobs stays unset unless --jobs is given, and 256, the largest accepted count, is kept as
    // given.
    EXPECT_FALSE(ParseCliOptions({"a.png"}).jobs);
    EXPECT_EQ(ParseCliOptions({"--jobs", "1", "a.png"}).jobs, 1);
    EXPECT_EQ(ParseCliOptions({"a.png", "b.png", "--output-dir", "d", "--jobs=16"}).jobs, 16);
    EXPECT_EQ(ParseCliOptions({"--jobs", "256", "a.png"}).jobs, 256);
    EXPECT_TRUE(ParseCliOptions({"--version"}).version);
    EXPECT_TRUE(ParseCliOptions({"a.png", "--version"}).version);
    EXPECT_FALSE(ParseCliOptions({"a.png"}).version);
}

TEST(CliOptions, CalibrationPointsLampAndPeaksFile)
{
    const CliOptions none = ParseCliOptions({"a.png"});
    EXPECT_TRUE(none.calibrationPoints.empty());
    EXPECT_FALSE(none.autoCalibrationLamp);
    EXPECT_FALSE(none.peaksFile);
    // Each point is X,Y=wavelength, and after the '=' a comma is the decimal point. So
    // "-2,1e2=404,656" gives X -2, Y 100 and 404.656 nm. The points keep their command-line order,
    // and --peaks may follow the picture.
    const CliOptions points =
        ParseCliOptions({"--calibrate", "312.5,140=546.074", "a.png", "--calibrate=-2,1e2=404,656",
                         "--calibrate", "0,0.25=611.6", "--peaks", "p.csv"});
    ASSERT_EQ(points.calibrationPoints.size(), 3u);
    const std::vector<std::vector<double>> expected = {
        {312.5, 140, 546.074}, {-2, 100, 404.656}, {0, 0.25, 611.6}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(points.calibrationPoints[i].X, expected[i][0]) << i;
        EXPECT_EQ(points.calibrationPoints[i].Y, expected[i][1]) << i;
        EXPECT_EQ(points.calibrationPoints[i].Wavelength, expected[i][2]) << i;
    }
    EXPECT_EQ(points.peaksFile, "p.csv");
    // These lamp names are accepted and kept as written, while "xenon" and an empty name are
    // refused above.
    for (const char* lamp : {"cfl", "hg", "sun", "h", "ne", "laser"})
        EXPECT_EQ(ParseCliOptions({"--auto-calibrate", lamp, "a.png"}).autoCalibrationLamp, lamp);
    // The directory and only the last extension are dropped: "dir/b.x.jpg" becomes
    // "out/b.x.peaks.csv".
    EXPECT_EQ(PeaksPathInDir("out", "dir/b.x.jpg"), "out/b.x.peaks.csv");
}

TEST(CliOptions, NamesCsvFilesAfterTheBarePictureName)
{
    // Only the last extension is replaced, whatever its case. A name without an extension keeps
    // its whole name, and any directory in the picture path is dropped.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a.png", "out/a.csv"},           {"dir/sub/spectrum.jpeg", "out/spectrum.csv"},
        {"x.tar.png", "out/x.tar.csv"},   {"noextension", "out/noextension.csv"},
        {"/abs/path/b.PNG", "out/b.csv"},
    };
    for (const auto& [picture, expected] : cases)
        EXPECT_EQ(CsvPathInDir("out", picture), expected) << picture;
}

// The options of a synopsis: every "--name" in it.
std::set<std::string> optionsIn(const std::string& text)
{
    std::set<std::string> options;
    // Matches "--" followed by lower-case letters and hyphens, so "--set=EditLE" counts as
    // "--set".
    const std::regex option("--[a-z][a-z-]*");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
        options.insert(it->str());
    return options;
}

TEST(CliOptions, TheReadmeSynopsisNamesTheOptionsOfTheUsage)
{
    std::ifstream file(FARBMESSER_SOURCE_DIR "/README.md");
    ASSERT_TRUE(file.is_open());
    std::stringstream readme;
    readme << file.rdbuf();
    const std::string text = readme.str();
    // The synopsis is the fenced block that opens with a line starting with "farbmesser-cli ".
    const size_t start = text.find("```\nfarbmesser-cli ");
    ASSERT_NE(start, std::string::npos);
    // Searching from start+3 skips the opening fence, so end is the closing fence.
    const size_t end = text.find("```", start + 3);
    ASSERT_NE(end, std::string::npos);
    // Sets are compared, so neither order nor repetition of options matters.
    EXPECT_EQ(optionsIn(text.substr(start, end - start)), optionsIn(CliUsageText()));
}

} // namespace
} // namespace fm
