// The outputs of a run written together: files replaced whole beside their targets, as QSaveFile would,
// with names of any bytes and the system's reason for a failure.
#include "export/OutputBatch.h"

#include "common/FileContents.h"
#include "export/WriteError.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace fm {
namespace {

namespace fs = std::filesystem;

void writeText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

mode_t permissionsOf(const std::string& path)
{
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

size_t entriesIn(const std::string& folder)
{
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

OutputBatch batch()
{
    return OutputBatch("-", [](std::string_view) {});
}

TEST(OutputBatch, ReplacesFilesWholeKeepingPermissionsAndLinks)
{
    QTemporaryDir scratch;
    const std::string dir = scratch.path().toStdString();
    const std::string kept = dir + "/kept.csv";
    writeText(kept, "old");
    ::chmod(kept.c_str(), 0640);
    const std::string target = dir + "/target.csv";
    writeText(target, "old");
    const std::string link = dir + "/link.csv";
    ASSERT_EQ(::symlink("target.csv", link.c_str()), 0);
    // A name that is not UTF-8 is written under its own bytes.
    const std::string latin1 = dir + "/gr\xFCn.csv";

    OutputBatch outputs = batch();
    outputs.Add(kept, "kept");
    outputs.Add(link, "through the link");
    outputs.Add(dir + "/new.csv", "new");
    outputs.Add(latin1, "latin1");
    outputs.WriteAll();

    EXPECT_EQ(fmtest::ReadText(kept), "kept");
    EXPECT_EQ(permissionsOf(kept), 0640u);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fmtest::ReadText(target), "through the link");
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(permissionsOf(dir + "/new.csv"), 0666u & ~mask);
    EXPECT_EQ(fmtest::ReadText(latin1), "latin1");
    EXPECT_EQ(entriesIn(dir), 5u); // no temporary file left
}

TEST(OutputBatch, AFailureChangesNoFileAndSaysWhy)
{
    QTemporaryDir scratch;
    const std::string dir = scratch.path().toStdString();
    const std::string first = dir + "/first.csv";
    writeText(first, "old");
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {dir + "/missing/x.csv", "das Verzeichnis gibt es nicht"},
        {first + "/x.csv", "ein Teil des Pfades ist kein Verzeichnis"},
        {"/dev/full", "kein Platz mehr auf dem Datenträger"},
        {dir, "es ist ein Verzeichnis, keine Datei"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        OutputBatch outputs = batch();
        outputs.Add(first, "new");
        outputs.Add(c.path, "bytes");
        try {
            outputs.WriteAll();
            ADD_FAILURE() << "written";
        } catch (const WriteError& error) {
            EXPECT_EQ(std::string(error.what()), "In " + c.path + " kann nicht geschrieben werden");
            EXPECT_EQ(error.Reason(), c.reason);
        }
        EXPECT_EQ(fmtest::ReadText(first), "old");
        EXPECT_EQ(entriesIn(dir), 1u);
    }
}

} // namespace
} // namespace fm
