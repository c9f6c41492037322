/*
 * Runs the built farbmesser-cli executable as a separate process and compares it with
 * test::RunTool, which runs the tool inside the test. The tests cover equal output for pictures
 * and overlays, exit codes 0, 1 and 2, writing through /dev/stdout, a full standard output, and
 * the version. RunBinaryIn starts the executable at FARBMESSER_CLI_PATH in a given working
 * directory, waits for it and collects its exit code and both streams. RunBinary passes an empty
 * directory, which QProcess takes as the test's own.
 */
#include "cli/support/CliFixtures.h"
#include "common/Version.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QStringList>

namespace fm {
namespace {

struct ProcessResult {
    // Stays -1 only if no result is ever assigned. RunBinaryIn always fills it from the process.
    int code = -1;
    std::string out;
    std::string err;
};

ProcessResult RunBinaryIn(const QString& workingDirectory, const QStringList& args)
{
    QProcess process;
    process.setWorkingDirectory(workingDirectory);
    process.start(QStringLiteral(FARBMESSER_CLI_PATH), args);
    // Waits up to 120 s. A timeout or crash fails the test through the two EXPECTs but still
    // returns what was read.
    EXPECT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

ProcessResult RunBinary(const QStringList& args)
{
    return RunBinaryIn(QString(), args);
}

TEST(CliBinary, MeasuresAPictureToStdout)
{
    test::Scratch scratch;
    const std::string picture = scratch.SavePng("p.png", test::UniformImage(600, 300, QColor(30, 60, 90)));
    const ProcessResult result = RunBinary({QString::fromStdString(picture)});
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, test::RunTool({picture}).out);
    // rfind(..., 0) == 0 is a prefix test. The first row is 400 nm, and the uniform picture's 30,
    // 60, 90 come out as red, green and blue.
    EXPECT_EQ(result.out.rfind("wavelength,red,green,blue,weighted\n400,30,60,90,", 0), 0u);
}

// The program links no Qt Gui: JPEG is its own, other formats and the overlay's PNG come through the module
// it loads. Each way gives what the tool linked in one piece gives.
TEST(CliBinary, PicturesAndOverlaysThroughTheModule)
{
    test::Scratch scratch;
    const QImage image = test::HorizontalGradient(320, 200);
    const std::string png = scratch.SavePng("p.png", image);
    const std::string tiff = scratch.Path("p.tif");
    const std::string jpeg = scratch.Path("p.jpg");
    // The same gradient is saved as PNG, TIFF and JPEG at quality 90. Each file must give the same
    // output and the same overlay bytes in both ways.
    ASSERT_TRUE(image.save(QString::fromStdString(tiff), "TIFF"));
    ASSERT_TRUE(image.save(QString::fromStdString(jpeg), "JPEG", 90));
    for (const std::string& picture : {png, tiff, jpeg}) {
        SCOPED_TRACE(picture);
        const std::string overlay = scratch.Path("linie.png");
        const std::string linked = scratch.Path("linie-linked.png");
        const ProcessResult result = RunBinary(
            {QStringLiteral("--overlay"), QString::fromStdString(overlay), QString::fromStdString(picture)});
        ASSERT_EQ(result.code, 0) << result.err;
        EXPECT_EQ(result.err, "");
        const test::CliResult inProcess = test::RunTool({"--overlay", linked, picture});
        EXPECT_EQ(result.out, inProcess.out);
        EXPECT_EQ(test::ReadText(overlay), test::ReadText(linked));
        // A floor on the size, so two empty or near-empty outputs cannot pass as equal.
        EXPECT_GT(result.out.size(), 1000u);
    }
}

TEST(CliBinary, ExitCodes)
{
    test::Scratch scratch;
    // The file really is named "-reverse", in the scratch directory.
    const std::string bad = scratch.WriteText("-reverse", "not a picture");
    const std::string overflow = scratch.SavePng("p.png", test::UniformImage(8, 8, QColor(1, 2, 3)));

    ProcessResult result = RunBinary({});
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("Aufruf: farbmesser-cli"), std::string::npos) << result.err;

    result = RunBinary({"--help"});
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.out.rfind("Aufruf: farbmesser-cli", 0), 0u);

    // Qt must not take "-reverse" for itself: after "--" it is a picture name.
    result = RunBinaryIn(QString::fromStdString(scratch.Path("")), {"--", "-reverse"});
    EXPECT_EQ(result.code, 1);
    EXPECT_NE(result.err.find("-reverse"), std::string::npos) << result.err;

    // An EditWidth of 1e39 on an 8x8 picture must end with code 1, nothing on standard output and
    // an overflow message.
    result = RunBinary({"--set", "EditWidth=1e39", QString::fromStdString(overflow)});
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("Gleitkommaüberlauf"), std::string::npos) << result.err;
}

TEST(CliBinary, DevStdoutIsTheProcesssOwnOutput)
{
    test::Scratch scratch;
    const std::string picture = scratch.SavePng("p.png", test::UniformImage(60, 30, QColor(30, 60, 90)));
    const std::string csv = test::RunTool({picture}).out;

    // Into the pipe of the caller.
    ProcessResult result = RunBinary({"--output", "/dev/stdout", QString::fromStdString(picture)});
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, csv);

    // Into a file that the caller opened for appending: appended, not replaced or overwritten from the start.
    const std::string log = scratch.WriteText("log.csv", "vorher\n");
    QProcess process;
    // Append mode makes the child's standard output an appending file. The line already in it must
    // survive the tool's writing through /dev/stdout.
    process.setStandardOutputFile(QString::fromStdString(log), QIODevice::Append);
    process.start(QStringLiteral(FARBMESSER_CLI_PATH),
                  {"--output", "/dev/stdout", QString::fromStdString(picture)});
    ASSERT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_EQ(test::ReadText(log), "vorher\n" + csv);
}

// Standard output on a full disk: the failure, with the system's reason, and exit status 1.
TEST(CliBinary, AFullStandardOutputSaysWhy)
{
    test::Scratch scratch;
    const std::string picture = scratch.SavePng("p.png", test::UniformImage(600, 300, QColor(30, 60, 90)));
    const std::string full = "In die Standardausgabe kann nicht geschrieben werden: kein Platz mehr auf dem "
                             "Datenträger.\n";
    const struct {
        QStringList args;
        std::string err;
    } cases[] = {
        {{"--help"}, "farbmesser-cli: " + full},
        {{"--version"}, "farbmesser-cli: " + full},
        {{QString::fromStdString(picture)}, picture + ": " + full},
        {{"--peaks", "-", "--output", QString::fromStdString(scratch.Path("p.csv")),
          QString::fromStdString(picture)},
         picture + ": " + full},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QProcess process;
        // Writing to /dev/full always fails with "no space left on device". Each case must report
        // that reason in the message for its subject and exit with 1.
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
        process.start(QStringLiteral(FARBMESSER_CLI_PATH), c.args);
        ASSERT_TRUE(process.waitForFinished(120000));
        EXPECT_EQ(process.exitCode(), 1);
        EXPECT_EQ(process.readAllStandardError().toStdString(), c.err);
    }
    // The failed peaks output on standard output leaves no p.csv behind.
    EXPECT_FALSE(test::FileExists(scratch.Path("p.csv")));
}

TEST(CliBinary, VersionFromTheProject)
{
    const ProcessResult result = RunBinary({"--version"});
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.out, std::string("farbmesser-cli ") + FARBMESSER_PROJECT_VERSION + "\n");
    EXPECT_EQ(result.err, "");
    // The compiled constant and the project's version must agree.
    EXPECT_STREQ(kVersion, FARBMESSER_PROJECT_VERSION);
}

} // namespace
} // namespace fm
