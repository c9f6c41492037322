#include "export/OutputTarget.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fm {
namespace {

bool isFifo(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
}

TEST(OutputTarget, EachKindOfTargetIsWrittenItsOwnWay)
{
    QTemporaryDir scratch;
    const auto path = [&](const char* name) { return scratch.filePath(name).toStdString(); };
    ::close(::open(path("datei.csv").c_str(), O_WRONLY | O_CREAT, 0644));
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/stdout", path("ausgabe").c_str()), 0);
    ASSERT_EQ(::symlink(path("datei.csv").c_str(), path("verweis.csv").c_str()), 0);
    ASSERT_EQ(::mkdir(path("ordner").c_str(), 0755), 0);
    const struct {
        std::string target;
        OutputKind kind;
    } cases[] = {
        {path("datei.csv"), OutputKind::Replace},   {path("neu.csv"), OutputKind::Replace},
        {path("verweis.csv"), OutputKind::Replace}, {path("pipe"), OutputKind::Direct},
        {"/dev/null", OutputKind::Direct},          {"/dev/stdout", OutputKind::OpenFile},
        {"/dev/fd/2", OutputKind::OpenFile},        {"/proc/self/fd/1", OutputKind::OpenFile},
        {path("ausgabe"), OutputKind::OpenFile},    {path("ordner"), OutputKind::Refused},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyOutput(c.target), c.kind) << c.target;
}

TEST(OutputTarget, APipeWithoutReaderIsAnErrorWhenNotWaiting)
{
    QTemporaryDir scratch;
    const std::string fifo = scratch.filePath("pipe").toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    try {
        WriteOutputFile(fifo, "a,b\n", false);
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_STREQ(
            e.what(),
            ("In " + fifo + " kann nicht geschrieben werden: niemand liest aus dieser Pipe").c_str());
    }
    EXPECT_TRUE(isFifo(fifo));
}

TEST(OutputTarget, AReaderThatGoesAwayIsAnErrorNotASignal)
{
    QTemporaryDir scratch;
    const std::string fifo = scratch.filePath("pipe").toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // More than the pipe holds, so the writer is still writing when the reader closes.
    std::thread closer([reader] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ::close(reader);
    });
    EXPECT_THROW(WriteOutputFile(fifo, std::string(8 << 20, 'x'), false), std::exception);
    closer.join();
}

} // namespace
} // namespace fm
