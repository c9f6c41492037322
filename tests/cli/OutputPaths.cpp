#include "cli/support/CliFixtures.h"

#include <gtest/gtest.h>

#include <QImage>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace fm {
namespace {

using test::RunTool;
using test::Scratch;

// Reads a named pipe while the code under test writes it. The reader opens first and without blocking, so
// that a writer that never opens the pipe leaves the reader with nothing rather than hanging the test.
class PipeReader {
public:
    explicit PipeReader(const std::string& path)
    {
        m_fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
        EXPECT_GE(m_fd, 0) << path;
        m_thread = std::thread([this] { run(); });
    }
    ~PipeReader() { Finish(); }

    // Call after the writer is done: reads what is left and returns everything read.
    std::string Finish()
    {
        m_writerDone = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        return m_bytes;
    }

private:
    void run()
    {
        char buffer[4096];
        for (;;) {
            const bool last = m_writerDone;
            const ssize_t got = m_fd < 0 ? 0 : ::read(m_fd, buffer, sizeof buffer);
            if (got > 0) {
                m_bytes.append(buffer, static_cast<size_t>(got));
                continue;
            }
            if (last)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    int m_fd = -1;
    std::atomic<bool> m_writerDone{false};
    std::string m_bytes;
    std::thread m_thread;
};

bool isFifo(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
}

mode_t typeOf(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? (status.st_mode & S_IFMT) : 0;
}

TEST(OutputPaths, CsvAndOverlayGoThroughANamedPipeThatStaysAPipe)
{
    Scratch scratch;
    const std::string picture = scratch.SavePng("p.png", test::UniformImage(600, 300, QColor(30, 60, 90)));
    const std::string expected = RunTool({picture}).out;
    for (const char* option : {"--output", "--overlay"}) {
        SCOPED_TRACE(option);
        const std::string fifo = scratch.Path(std::string("pipe") + option);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        PipeReader reader(fifo);
        const test::CliResult result = RunTool({option, fifo, picture});
        const std::string read = reader.Finish();
        EXPECT_EQ(result.code, 0) << result.err;
        EXPECT_TRUE(isFifo(fifo));
        if (std::string(option) == "--output") {
            EXPECT_EQ(read, expected);
        } else {
            EXPECT_EQ(result.out, expected);
            const QImage image = QImage::fromData(QByteArray::fromStdString(read), "PNG");
            EXPECT_EQ(image.size(), QSize(600, 300));
        }
    }
}

TEST(OutputPaths, DashIsStandardOutput)
{
    Scratch scratch;
    const std::string picture = scratch.SavePng("p.png", test::UniformImage(600, 300, QColor(30, 60, 90)));
    const std::string csv = RunTool({picture}).out;

    test::CliResult result = RunTool({"--output", "-", picture});
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, csv);

    const std::string file = scratch.Path("kurven.csv");
    result = RunTool({"--output", file, "--overlay", "-", picture});
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(test::ReadText(file), csv);
    const QImage overlay = QImage::fromData(QByteArray::fromStdString(result.out), "PNG");
    EXPECT_EQ(overlay.size(), QSize(600, 300));
    EXPECT_FALSE(test::FileExists("-"));
}

// A device node of our own where the system allows one (as root), so that no test ever risks /dev/null.
std::string characterDevice(const Scratch& scratch)
{
    const std::string node = scratch.Path("null");
    if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        return node;
    return ::geteuid() != 0 ? "/dev/null" : std::string();
}

TEST(OutputPaths, DevicesAreWrittenStraightThroughOrRefused)
{
    Scratch scratch;
    const std::string picture = scratch.SavePng("p.png", test::UniformImage(60, 30, QColor(30, 60, 90)));

    const std::string device = characterDevice(scratch);
    if (!device.empty()) {
        const test::CliResult result = RunTool({"--output", device, "--overlay", device, picture});
        EXPECT_EQ(result.code, 0) << result.err;
        EXPECT_EQ(typeOf(device), S_IFCHR);
    }

    // A block device is never written: one with no driver behind it, should the refusal fail.
    const std::string block = scratch.Path("block");
    if (::mknod(block.c_str(), S_IFBLK | 0600, makedev(240, 0)) == 0) {
        const test::CliResult result = RunTool({"--output", block, picture});
        EXPECT_EQ(result.code, 1);
        EXPECT_NE(result.err.find("es ist ein Blockgerät"), std::string::npos) << result.err;
        EXPECT_EQ(typeOf(block), S_IFBLK);
    }

    const std::string dir = scratch.Path("dir");
    std::filesystem::create_directory(dir);
    const test::CliResult result = RunTool({"--output", dir, picture});
    EXPECT_EQ(result.code, 1);
    EXPECT_NE(result.err.find("In " + dir + " kann nicht geschrieben werden"), std::string::npos)
        << result.err;
    EXPECT_EQ(typeOf(dir), S_IFDIR);
}

// Names come as the system's bytes, which need not be UTF-8 (Latin-1 from an old memory card): every
// input is read and every output written under its own bytes, and messages name them so.
TEST(OutputPaths, NamesThatAreNotUtf8AreTheFilesOwn)
{
    Scratch scratch;
    // Scratch's names go through Qt: these are put together byte by byte.
    const std::string folder = std::filesystem::path(scratch.Path("x")).parent_path().string() + '/';
    // The same file under a UTF-8 name and under a Latin-1 one.
    const auto twice = [&](const std::string& utf8, const std::string& latin1, const QImage& image) {
        scratch.SavePng(utf8, image);
        std::filesystem::copy_file(scratch.Path(utf8), folder + latin1);
        return std::pair(scratch.Path(utf8), folder + latin1);
    };
    const auto [picture, latinPicture] =
        twice("gruen.png", "gr\xFCn.png", test::HorizontalGradient(600, 300));
    const auto [reference, latinReference] =
        twice("weiss.png", "wei\xDF.png", test::UniformImage(600, 300, QColor(250, 240, 230)));
    const auto [dark, latinDark] =
        twice("dunkel.png", "dunkel\xE9.png", test::UniformImage(600, 300, Qt::black));
    const std::string ini =
        "[FormMain]\nEditXS=10\nEditYS=5\nEditXE=500\nEditYE=250\nEditLS=400\nEditLE=700\n";
    const std::string config = scratch.WriteText("k.ini", ini);
    const std::string latinConfig = folder + "einstellung\xE9.ini";
    std::filesystem::copy_file(config, latinConfig);

    const struct {
        const char* title;
        std::vector<std::string> latin1;
        std::vector<std::string> utf8;
    } cases[] = {
        {"a picture", {latinPicture}, {picture}},
        {"a configuration", {"--config", latinConfig, latinPicture}, {"--config", config, picture}},
        {"a reference", {"--reference", latinReference, latinPicture}, {"--reference", reference, picture}},
        {"a dark picture",
         {"--dark", latinDark, "--linear", latinPicture},
         {"--dark", dark, "--linear", picture}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const test::CliResult result = RunTool(c.latin1);
        ASSERT_EQ(result.code, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, RunTool(c.utf8).out);
    }

    // Written under their own names.
    const std::string dir = folder + "aus\xE4";
    const std::string overlay = folder + "bild\xE9.png";
    const test::CliResult written = RunTool({"--output-dir", dir, "--overlay", overlay, latinPicture});
    ASSERT_EQ(written.code, 0) << written.err;
    EXPECT_EQ(test::ReadText(dir + "/gr\xFCn.csv"), RunTool({picture}).out);
    EXPECT_TRUE(test::FileExists(overlay));

    const std::string missing = folder + "fehlt\xE9.png";
    const test::CliResult none = RunTool({missing});
    EXPECT_EQ(none.code, 1);
    EXPECT_EQ(none.err, "Datei " + missing + " gibt es nicht.\n");
}

} // namespace
} // namespace fm
