// Settings on disks that fail: a file, folder or path that cannot be written, a full disk, a save cut off
// by a crash, two programs saving at once. The previous file always stays complete and readable, and a
// failed save is reported.
#include "common/UserError.h"
#include "settings/IniFile.h"
#include "settings/IniFileSystem.h"
#include "settings/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fm {
namespace {

const std::string kOld = "[FormMain]\r\nEditXS=alt\r\n[Andere]\r\nbleibt=1\r\n";

bool flushFails(IniFile& ini)
{
    try {
        ini.Flush();
    } catch (const UserError& error) {
        EXPECT_EQ(std::string(error.what()), "In " + ini.Path() + " kann nicht geschrieben werden");
        return true;
    }
    return false;
}

// Root writes wherever permissions say no; the test gives up root for the write.
bool flushFailsAsNobody(IniFile& ini)
{
    if (::geteuid() != 0)
        return flushFails(ini);
    if (::seteuid(65534) != 0)
        return false;
    const bool failed = flushFails(ini);
    EXPECT_EQ(::seteuid(0), 0);
    return failed;
}

// A content of some megabytes, so that writing it takes long enough to be cut off in the middle.
std::string bigContent(char fill)
{
    return "[FormMain]\r\nEditXS=" + std::string(1, fill) + "\r\nFüllung=" + std::string(4'000'000, fill) +
           "\r\n";
}

std::vector<std::string> entriesOf(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool isOneOf(const std::string& text, const std::string& a, const std::string& b)
{
    return text == a || text == b;
}

TEST(FailingDisk, ReadOnlyFileAndFolderKeepTheOldFile)
{
    test::TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    const std::string readOnlyFile = dir.file("nur-lesen.ini");
    test::writeBytes(readOnlyFile, kOld);
    ASSERT_EQ(::chmod(readOnlyFile.c_str(), 0444), 0);
    const std::string folder = dir.file("nur-lesen");
    std::filesystem::create_directory(folder);
    const std::string inReadOnlyFolder = folder + "/Farbmesser.ini";
    test::writeBytes(inReadOnlyFolder, kOld);
    ASSERT_EQ(::chmod(inReadOnlyFolder.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);

    for (const std::string& path : {readOnlyFile, inReadOnlyFolder}) {
        SCOPED_TRACE(path);
        IniFile ini(path);
        ini.WriteString("FormMain", "EditXS", "neu");
        EXPECT_TRUE(flushFailsAsNobody(ini));
        EXPECT_EQ(test::readBytes(path), kOld);
    }
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"nur-lesen", "nur-lesen.ini"}));
    EXPECT_EQ(entriesOf(folder), std::vector<std::string>{"Farbmesser.ini"});
}

// Paths that no one can write, root included.
TEST(FailingDisk, UnwritablePathsAreReported)
{
    for (const std::string path :
         {"/proc/Farbmesser.ini", "/proc/self/Farbmesser.ini", "/dev/full", "/sys/Farbmesser.ini"}) {
        SCOPED_TRACE(path);
        if (!std::filesystem::exists(std::filesystem::path(path).parent_path()))
            continue;
        IniFile ini(path);
        ini.WriteString("FormMain", "EditXS", "1");
        EXPECT_TRUE(flushFails(ini));
    }
}

// Each system call of the replacement failing as a full, broken or forbidding disk makes it fail: the old
// file stays whole and no temporary file is left behind, for root as for anyone.
TEST(FailingDisk, FailingCallsKeepTheOldFile)
{
    static int s_errno = 0;
    using ini::FileCalls;
    const auto failingWrite = [](int, const void*, size_t) -> ssize_t {
        errno = s_errno;
        return -1;
    };
    // A write that stops short: the disk filled up after part of the file.
    const auto shortWrite = [](int fd, const void* data, size_t size) -> ssize_t {
        if (size <= 10)
            return (errno = s_errno, -1);
        return ::write(fd, data, 10);
    };
    const auto failingOpen = [](const char*, int, mode_t) {
        errno = s_errno;
        return -1;
    };
    const auto failingSync = [](int) {
        errno = s_errno;
        return -1;
    };
    const auto failingRename = [](const char*, const char*) {
        errno = s_errno;
        return -1;
    };
    struct Case {
        const char* title;
        int error;
        FileCalls calls;
    };
    const Case cases[] = {
        {"full disk on write", ENOSPC, {.write = failingWrite}},
        {"disk full after part of the file", ENOSPC, {.write = shortWrite}},
        {"input/output error on write", EIO, {.write = failingWrite}},
        {"input/output error on sync", EIO, {.fsync = failingSync}},
        {"no permission to create", EACCES, {.open = failingOpen}},
        {"no room for a new file", ENOSPC, {.open = failingOpen}},
        {"rename refused", EACCES, {.rename = failingRename}},
        {"rename on a broken disk", EIO, {.rename = failingRename}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        test::TempDir dir;
        const std::string path = dir.file("Farbmesser.ini");
        test::writeBytes(path, kOld);
        s_errno = c.error;
        EXPECT_FALSE(ini::replaceFileAtomically(path, bigContent('n'), c.calls));
        EXPECT_EQ(test::readBytes(path), kOld);
        EXPECT_EQ(entriesOf(dir.file("")), (std::vector<std::string>{"Farbmesser.ini"}));
    }
}

// A small file system of its own, filled up. Mounting changes the machine, so it runs only when asked for
// (FARBMESSER_TMPFS_TESTS=1, as root); the failing calls above cover the same paths in every run.
class FullDisk {
public:
    explicit FullDisk(const std::string& path) : m_path(path)
    {
        m_mounted = ::mount("tmpfs", path.c_str(), "tmpfs", 0, "size=64k") == 0;
    }
    ~FullDisk()
    {
        if (m_mounted)
            ::umount2(m_path.c_str(), MNT_DETACH);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
    bool Mounted() const { return m_mounted; }

private:
    std::string m_path;
    bool m_mounted = false;
};

TEST(FailingDisk, AFullDiskKeepsTheOldFile)
{
    if (!std::getenv("FARBMESSER_TMPFS_TESTS"))
        GTEST_SKIP() << "mounts a file system: set FARBMESSER_TMPFS_TESTS=1 to run it";
    test::TempDir dir;
    const std::string mountPoint = dir.file("klein");
    std::filesystem::create_directory(mountPoint);
    FullDisk disk(mountPoint);
    if (!disk.Mounted())
        GTEST_SKIP() << "cannot mount a small file system here";
    const std::string path = mountPoint + "/Farbmesser.ini";
    test::writeBytes(path, kOld);
    // Fill the rest of the disk; the write stops where the disk is full.
    std::ofstream(mountPoint + "/fuellung", std::ios::binary) << std::string(64 * 1024, 'x');

    IniFile ini(path);
    ini.WriteString("FormMain", "EditXS", std::string(8192, 'n'));
    EXPECT_TRUE(flushFails(ini));
    EXPECT_EQ(test::readBytes(path), kOld);
    EXPECT_EQ(entriesOf(mountPoint), (std::vector<std::string>{"Farbmesser.ini", "fuellung"}));

    // With room again, the same pending values are written.
    std::filesystem::remove(mountPoint + "/fuellung");
    ini.Flush();
    EXPECT_EQ(IniFile(path).ReadString("FormMain", "EditXS", ""), std::string(2047, 'n'));
    EXPECT_EQ(IniFile(path).ReadString("Andere", "bleibt", ""), "1");
}

// The save is cut off at random moments by killing the process that saves: before, while or after the new
// file is written, and between writing and renaming it. Each time the file holds one whole content.
TEST(FailingDisk, ASaveCutOffByACrashLeavesOneWholeFile)
{
    test::TempDir dir;
    const std::string path = dir.file("Farbmesser.ini");
    const std::string a = bigContent('a');
    const std::string b = bigContent('b');
    test::writeBytes(path, a);
    for (int round = 0; round < 12; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; ++i) {
                IniFile ini(path);
                ini.WriteString("FormMain", "EditXS", i % 2 == 0 ? "b" : "a");
                ini.WriteString("FormMain", "Füllung", std::string(4'000'000, i % 2 == 0 ? 'b' : 'a'));
                try {
                    ini.Flush();
                } catch (...) {
                    ::_exit(1);
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + round * 7));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving process ended by itself";
        const std::string now = test::readBytes(path);
        ASSERT_TRUE(isOneOf(now, a, b)) << "round " << round << ": a file of " << now.size() << " bytes";
        EXPECT_EQ(IniFile(path).ReadString("FormMain", "EditXS", ""), now == a ? "a" : "b");
    }
}

// The saving process is killed once its new file is complete but not yet renamed over the old one (it is
// waiting for the disk to confirm the write): the old file stays as it was.
TEST(FailingDisk, AKillBetweenWritingAndRenamingKeepsTheOldFile)
{
    test::TempDir dir;
    const std::string path = dir.file("Farbmesser.ini");
    const std::string old = bigContent('a');
    const std::string next = bigContent('b');
    int caught = 0;
    for (int attempt = 0; attempt < 20 && caught < 3; ++attempt) {
        test::writeBytes(path, old);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            IniFile ini(path);
            ini.WriteString("FormMain", "EditXS", "b");
            ini.WriteString("FormMain", "Füllung", std::string(4'000'000, 'b'));
            ini.Flush();
            ::_exit(0);
        }
        std::string complete; // the new file, seen whole before its rename
        int status = 0;
        while (complete.empty() && ::waitpid(child, &status, WNOHANG) == 0) {
            for (const std::string& name : entriesOf(dir.path())) {
                std::error_code error;
                if (name.starts_with(".Farbmesser.ini.") &&
                    std::filesystem::file_size(dir.file(name), error) == next.size()) {
                    ::kill(child, SIGKILL);
                    complete = name;
                    break;
                }
            }
        }
        if (complete.empty())
            continue;
        ::waitpid(child, &status, 0);
        if (!std::filesystem::exists(dir.file(complete)))
            continue; // renamed before the kill arrived
        ++caught;
        EXPECT_EQ(test::readBytes(path), old);
        EXPECT_EQ(IniFile(path).ReadString("FormMain", "EditXS", ""), "a");
        std::filesystem::remove(dir.file(complete));
    }
    EXPECT_GT(caught, 0) << "never caught the save between writing and renaming";
}

// Two programs closing at the same moment: the file is one program's whole save, never a mix.
TEST(FailingDisk, TwoProgramsSavingAtOnceLeaveOneWholeFile)
{
    test::TempDir dir;
    const std::string path = dir.file("Farbmesser.ini");
    test::writeBytes(path, kOld);
    for (int round = 0; round < 5; ++round) {
        int start[2];
        ASSERT_EQ(::pipe(start), 0);
        pid_t children[2];
        for (int n = 0; n < 2; ++n) {
            children[n] = ::fork();
            ASSERT_GE(children[n], 0);
            if (children[n] == 0) {
                ::close(start[1]);
                char go = 0;
                const bool started = ::read(start[0], &go, 1) == 0; // both start when the pipe closes
                const char fill = n == 0 ? 'a' : 'b';
                IniFile ini(path);
                // The whole file as one program's settings: its own keys replace the other's.
                ini.WriteString("FormMain", "EditXS", std::string(1, fill));
                ini.WriteString("FormMain", "Füllung", std::string(4'000'000, fill));
                try {
                    ini.Flush();
                } catch (...) {
                    ::_exit(2);
                }
                ::_exit(started ? 0 : 3);
            }
        }
        ::close(start[0]);
        ::close(start[1]);
        for (pid_t child : children) {
            int status = 0;
            ::waitpid(child, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        // Each program read the old file, kept its other section and replaced its own keys.
        const auto whole = [](char fill) {
            return "[FormMain]\r\nEditXS=" + std::string(1, fill) +
                   "\r\nFüllung=" + std::string(4'000'000, fill) + "\r\n[Andere]\r\nbleibt=1\r\n";
        };
        const std::string now = test::readBytes(path);
        EXPECT_TRUE(isOneOf(now, whole('a'), whole('b')))
            << "round " << round << ": " << now.size() << " bytes";
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"Farbmesser.ini"}) << "no temporary file is left";
    }
}

} // namespace
} // namespace fm
