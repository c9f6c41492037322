// What the picture decoders say of their own accord (libpng's "Read Error", Qt's warnings) never reaches
// stderr raw: a run's messages are the tool's own, German, naming their pictures, in picture order also with
// --jobs, and on a terminal never in the middle of the progress line.
#include "cli/DecoderMessages.h"

#include "cli/support/CliFixtures.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QStringList>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fm {
namespace {

// The first half of a PNG file: libpng runs out of data in the middle of the pixels.
std::string SaveTruncatedPng(const test::Scratch& scratch, const std::string& name)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(test::HorizontalGradient(600, 300).save(&buffer, "PNG"));
    const std::string path = scratch.Path(name);
    std::ofstream(path, std::ios::binary).write(png.constData(), png.size() / 2);
    return path;
}

struct Ran {
    int code = -1;
    std::string err;
};

Ran runForMessages(const std::vector<std::string>& args)
{
    QStringList arguments;
    for (const std::string& arg : args)
        arguments << QString::fromStdString(arg);
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(QStringLiteral(FARBMESSER_CLI_PATH), arguments);
    EXPECT_TRUE(process.waitForFinished(120000));
    return {process.exitCode(), process.readAllStandardError().toStdString()};
}

std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    for (size_t start = 0, end; start < text.size(); start = end + 1) {
        end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

// Each line a message of the tool that names the picture, none of a decoder.
void ExpectOnlyOwnMessages(const std::string& err, const std::vector<std::string>& pictures)
{
    EXPECT_EQ(err.find("libpng"), std::string::npos) << err;
    EXPECT_EQ(err.find("Read Error"), std::string::npos) << err;
    const std::vector<std::string> lines = LinesOf(err);
    ASSERT_EQ(lines.size(), pictures.size()) << err;
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_NE(lines[i].find(pictures[i]), std::string::npos) << lines[i];
}

TEST(DecoderMessages, ATruncatedPngGivesTheToolsMessageAlone)
{
    test::Scratch scratch;
    const std::string truncated = SaveTruncatedPng(scratch, "halb.png");
    const std::string good = scratch.SavePng("gut.png", test::HorizontalGradient(600, 300));
    const struct {
        const char* title;
        std::vector<std::string> args;
        std::vector<std::string> named; // the picture each line of stderr names
    } cases[] = {
        {"picture", {truncated}, {truncated}},
        {"reference",
         {"--reference", truncated, good},
         {truncated, "Ohne Referenz wird kein Bild gemessen."}},
        {"dark picture", {"--dark", truncated, good}, {truncated}},
        {"averaged picture", {"--average", good, truncated}, {truncated}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const Ran ran = runForMessages(c.args);
        EXPECT_EQ(ran.code, 1);
        ExpectOnlyOwnMessages(ran.err, c.named);
    }
}

// A series of truncated and good pictures, with their paths in picture order.
struct Series {
    test::Scratch scratch;
    std::vector<std::string> pictures;
    std::vector<std::string> truncated;

    Series()
    {
        for (int i = 0; i < 4; ++i) {
            truncated.push_back(SaveTruncatedPng(scratch, "halb" + std::to_string(i) + ".png"));
            pictures.push_back(truncated.back());
            pictures.push_back(
                scratch.SavePng("gut" + std::to_string(i) + ".png", test::HorizontalGradient(600, 300)));
        }
    }

    std::vector<std::string> Args(int jobs) const
    {
        std::vector<std::string> args = {"--jobs", std::to_string(jobs), "--output-dir", scratch.Path("csv")};
        args.insert(args.end(), pictures.begin(), pictures.end());
        return args;
    }
};

TEST(DecoderMessages, PicturesMeasuredAtOnceReportInPictureOrder)
{
    const Series series;
    const Ran sequential = runForMessages(series.Args(1));
    EXPECT_EQ(sequential.code, 1);
    ExpectOnlyOwnMessages(sequential.err, series.truncated);
    for (int jobs : {2, 4, 8}) {
        const Ran parallel = runForMessages(series.Args(jobs));
        EXPECT_EQ(parallel.code, 1);
        EXPECT_EQ(parallel.err, sequential.err) << jobs;
    }
}

// Runs the tool with stderr (and stdout) on a terminal, which shows the progress line; returns all it wrote.
std::string RunOnTerminal(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {FARBMESSER_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& arg : argv)
        pointers.push_back(arg.data());
    pointers.push_back(nullptr);

    int terminal = -1;
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        ::execv(pointers[0], pointers.data());
        ::_exit(127);
    }
    EXPECT_GT(child, 0);
    if (child <= 0)
        return {};
    std::string written;
    char buffer[4096];
    for (;;) {
        // A guard against a hung child only; the output does not depend on it.
        pollfd ready{terminal, POLLIN, 0};
        if (::poll(&ready, 1, 120000) <= 0)
            break;
        const ssize_t got = ::read(terminal, buffer, sizeof buffer);
        if (got <= 0)
            break; // EIO: the child closed the terminal
        written.append(buffer, static_cast<size_t>(got));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(terminal);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    return written;
}

TEST(DecoderMessages, OnATerminalEveryMessageHasALineOfItsOwn)
{
    const Series series;
    for (int jobs : {1, 4}) {
        SCOPED_TRACE(jobs);
        const std::string shown = RunOnTerminal(series.Args(jobs));
        EXPECT_EQ(shown.find("libpng"), std::string::npos) << shown;
        // The progress line is cleared ("\r", erase to its end) before each message.
        const std::string cleared = "\r\x1b[K";
        size_t previous = 0;
        for (const std::string& picture : series.truncated) {
            const size_t at = shown.find(picture, previous);
            ASSERT_NE(at, std::string::npos) << picture;
            const size_t line = shown.rfind(cleared, at);
            ASSERT_NE(line, std::string::npos);
            const std::string before = shown.substr(line + cleared.size(), at - line - cleared.size());
            EXPECT_EQ(before.find("Bild "), std::string::npos) << before;
            EXPECT_EQ(before.find('\r'), std::string::npos) << before;
            previous = at;
        }
        EXPECT_TRUE(shown.ends_with(cleared)) << shown;
    }
}

// Within the tool: Qt's errors while a picture is read become a German sentence in that picture's report;
// its warnings and the decoders' own lines on C's stderr are dropped; elsewhere C's stderr goes through.
TEST(DecoderMessages, TakesWhatIsSaidWhileAPictureIsRead)
{
    test::Scratch scratch;
    const std::string capture = scratch.Path("stderr.txt");
    const int savedStderr = ::dup(STDERR_FILENO);
    const int file = ::open(capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    ::dup2(file, STDERR_FILENO);
    ::close(file);

    std::string report;
    std::string other;
    {
        const DecoderMessages messages;
        {
            const PictureMessages reading("bild.png", report);
            qCritical("Image is broken");
            qWarning("libpng warning: iCCP: known incorrect sRGB profile");
            std::fprintf(stderr, "libpng error: %s", "Read Error");
            std::fprintf(stderr, "\n");
            {
                const PictureMessages inner("zweites.png", other);
                qCritical("Also broken.");
            }
            qCritical("Once more");
        }
        std::fprintf(stderr, "durchgereicht\n");
    }

    ::dup2(savedStderr, STDERR_FILENO);
    ::close(savedStderr);
    EXPECT_EQ(report, "farbmesser-cli: bild.png: Beim Lesen meldet Qt einen Fehler: Image is broken.\n"
                      "farbmesser-cli: bild.png: Beim Lesen meldet Qt einen Fehler: Once more.\n");
    EXPECT_EQ(other, "farbmesser-cli: zweites.png: Beim Lesen meldet Qt einen Fehler: Also broken.\n");
    EXPECT_EQ(test::ReadText(capture), "durchgereicht\n");
}

} // namespace
} // namespace fm
