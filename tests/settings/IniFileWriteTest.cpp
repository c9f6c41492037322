// Writing: single lines replaced or added, everything else kept byte for byte, the file replaced atomically.
#include "common/UserError.h"
#include "settings/IniFile.h"
#include "settings/support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::string_literals;

namespace fm {
namespace {

// One parameterised write: the file bytes before, the arguments to WriteString, and the exact
// bytes expected on disk after Flush.
struct WriteCase {
    const char* name;
    std::string before;
    std::string section;
    std::string key;
    std::string value;
    std::string after;
};

class IniWriteTest : public testing::TestWithParam<WriteCase> {};

// The whole file is compared byte for byte, so any change to a line other than the one written
// fails the case.
TEST_P(IniWriteTest, ChangesOnlyTheLineWritten)
{
    const WriteCase& c = GetParam();
    test::TempDir dir;
    const std::string path = dir.file("w.ini");
    test::writeBytes(path, c.before);
    IniFile ini(path);
    ini.WriteString(c.section, c.key, c.value);
    ini.Flush();
    EXPECT_EQ(test::readBytes(path), c.after);
}

// Only the written line is rewritten, as key=value with no blanks and in the caller's spelling of
// the key; an added key goes after the section's last non-blank line, ahead of the blank lines
// before the next header. An added line takes the line end of the first line end in the file, and
// CRLF when the file has none. The value is written unchanged but cut at the first CR, LF or NUL,
// as are the names. Windows-1252 lines stay as they are while new text is written as UTF-8, and a
// caller's byte that is not valid UTF-8 is read as Windows-1252 too.
const WriteCase kWriteCases[] = {
    {"ReplacesValueKeepsOddLines",
     "; Kommentar\r\n  [S]  \r\nodd line\r\n a = 1 \r\n\r\nb=2   \r\n[T\r\n\r\n[U]\r\nb=3\r\n", "S", "a", "9",
     "; Kommentar\r\n  [S]  \r\nodd line\r\na=9\r\n\r\nb=2   \r\n[T\r\n\r\n[U]\r\nb=3\r\n"},
    {"ReplacesWithCallersSpelling", "[S]\nKEY=1\n", "s", "Key", "2", "[S]\nKey=2\n"},
    {"ReplacesOnlyFirstOfDuplicateKeys", "[S]\na=1\na=2\n", "S", "a", "3", "[S]\na=3\na=2\n"},
    {"ReplacesKeyWithoutEquals", "[S]\na\n", "S", "a", "5", "[S]\na=5\n"},
    {"ReplacesLastLineWithoutEnd", "[S]\r\na=1", "S", "a", "2", "[S]\r\na=2"},
    {"AddsKeyAfterLastNonBlankLine", "[S]\r\na=1\r\n\r\n\r\n[T]\r\nx=1\r\n", "S", "b", "2",
     "[S]\r\na=1\r\nb=2\r\n\r\n\r\n[T]\r\nx=1\r\n"},
    {"AddsKeyToEmptySection", "[S]\r\n\r\n[T]\r\n", "S", "a", "1", "[S]\r\na=1\r\n\r\n[T]\r\n"},
    {"AddsKeyAfterHeaderWithoutEnd", "[S]", "S", "a", "1", "[S]\r\na=1\r\n"},
    {"AddsKeyAfterLastLineWithoutEnd", "[S]\na=1", "S", "b", "2", "[S]\na=1\nb=2\n"},
    {"AddsKeyBeforeTrailingBlankLine", "[S]\na=1\n   ", "S", "b", "2", "[S]\na=1\nb=2\n   "},
    {"AddsKeyToFirstOfDuplicateSections", "[S]\na=1\n[S]\nb=1\n", "s", "c", "3", "[S]\na=1\nc=3\n[S]\nb=1\n"},
    {"OpenBracketLineStaysInSection", "[S]\n[T\n", "S", "a", "1", "[S]\n[T\na=1\n"},
    {"AddsSectionAtEnd", "[S]\na=1\n", "T", "x", "y", "[S]\na=1\n[T]\nx=y\n"},
    {"AddsSectionAfterLastLineWithoutEnd", "a=1", "T", "x", "y", "a=1\r\n[T]\r\nx=y\r\n"},
    {"AddsSectionAfterBlankLines", "[S]\r\na=1\r\n\r\n", "T", "x", "y", "[S]\r\na=1\r\n\r\n[T]\r\nx=y\r\n"},
    {"KeysBeforeHeaderAreNoSection", "a=1\n", "S", "a", "2", "a=1\n[S]\na=2\n"},
    {"EmptyFileGetsCrLf", "", "S", "a", "1", "[S]\r\na=1\r\n"},
    {"KeepsLoneCrStyle", "[S]\ra=1\r", "S", "b", "2", "[S]\ra=1\rb=2\r"},
    {"LineEndStyleFromFirstLineEnd", "[S]\na=1\r\n", "S", "b", "2", "[S]\na=1\r\nb=2\n"},
    {"TrimsNames", "[S]\n", " S ", "\tk ", "v", "[S]\nk=v\n"},
    {"ValueWrittenUnchanged", "[S]\n", "S", "k", " 'a' = b ", "[S]\nk= 'a' = b \n"},
    {"ValueCutAtLineBreak", "[S]\n", "S", "k", "one\r\ntwo", "[S]\nk=one\n"},
    {"ValueCutAtLoneCr", "[S]\n", "S", "k", "one\rtwo", "[S]\nk=one\n"},
    {"ValueCutAtNul", "[S]\n", "S", "k", "one\0two"s, "[S]\nk=one\n"},
    {"NamesCutAtLineBreak", "", "S\nT", "k\r\nx=1", "v", "[S]\r\nk=v\r\n"},
    {"KeepsUtf8Bom", "\xEF\xBB\xBF[S]\r\na=1\r\n", "S", "a", "2", "\xEF\xBB\xBF[S]\r\na=2\r\n"},
    {"KeepsCp1252LinesWritesUtf8", "[S]\r\n; f\xFCr rot\r\na=\xE4\r\n", "S", "b", "f\u00FCr",
     "[S]\r\n; f\xFCr rot\r\na=\xE4\r\nb=f\xC3\xBCr\r\n"},
    {"FindsCp1252Key", "[S]\r\nFaktor f\xFCr rot=1\r\n", "S", "Faktor f\u00FCr rot", "2",
     "[S]\r\nFaktor f\u00FCr rot=2\r\n"},
    {"InvalidUtf8FromCallerWrittenAsUtf8", "", "S", "k", "f\xFCr", "[S]\r\nk=f\u00FCr\r\n"},
};

// Uses each case's name as the gtest name, so the names must be unique.
INSTANTIATE_TEST_SUITE_P(Rules, IniWriteTest, testing::ValuesIn(kWriteCases),
                         [](const testing::TestParamInfo<WriteCase>& info) {
                             return std::string(info.param.name);
                         });

// A section name that is empty and a key that is blank once trimmed are both ignored, so Flush has
// nothing to write and creates no file.
TEST(IniWriteFileTest, EmptyNamesWriteNothing)
{
    test::TempDir dir;
    IniFile ini(dir.file("e.ini"));
    ini.WriteString("", "k", "v");
    ini.WriteString("S", " ", "v");
    ini.Flush();
    EXPECT_TRUE(dir.entries().empty());
}

// A UTF-16 file stays UTF-16: the added line is encoded as little-endian code units and ends with
// the file's own CRLF.
TEST(IniWriteFileTest, KeepsUtf16LeFiles)
{
    const auto utf16 = [](std::u16string_view text) {
        std::string bytes = "\xFF\xFE";
        for (const char16_t unit : text) {
            bytes += static_cast<char>(unit & 0xFF);
            bytes += static_cast<char>(unit >> 8);
        }
        return bytes;
    };
    test::TempDir dir;
    const std::string path = dir.file("u.ini");
    test::writeBytes(path, utf16(u"; \u20AC\r\n[S]\r\na=1\r\n"));
    IniFile ini(path);
    ini.WriteString("S", "b", "f\u00FCr \U0001F600");
    ini.Flush();
    EXPECT_EQ(test::readBytes(path), utf16(u"; \u20AC\r\n[S]\r\na=1\r\nb=f\u00FCr \U0001F600\r\n"));
}

std::string keyOf(std::size_t i)
{
    std::string key = "k";
    key += std::to_string(i); // not "k" + std::to_string(i): GCC 12 warns falsely there (-Wrestrict)
    return key;
}

// Values with '=', ';', brackets, unmatched quotes, backslashes and exactly 2047 characters must
// read back unchanged, both from the same object before Flush and from a new IniFile afterwards.
// "\"a" has no closing quote, so no pair is removed, and 2047 characters is just at the limit, so
// nothing is cut.
TEST(IniWriteFileTest, ValuesRoundTrip)
{
    const std::string values[] = {
        "",
        "0",
        "-12",
        "Text mit  Leerzeichen",
        "a=b",
        "\u00E4\u20AC\U0001F600",
        "; kein Kommentar",
        "[x]",
        "x\"y'",
        "\"a",
        "C:\\Bilder\\Spektrum 1.bmp",
        std::string(2047, 'z'),
    };
    test::TempDir dir;
    const std::string path = dir.file("r.ini");
    {
        IniFile ini(path);
        for (std::size_t i = 0; i < std::size(values); ++i)
            ini.WriteString("Werte", keyOf(i), values[i]);
        for (std::size_t i = 0; i < std::size(values); ++i)
            EXPECT_EQ(ini.ReadString("Werte", keyOf(i), "DEF"), values[i]) << "before flush";
        ini.Flush();
    }
    const IniFile reread(path);
    for (std::size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(reread.ReadString("Werte", keyOf(i), "DEF"), values[i]);
}

// Writing into a file that does not exist gives a single header with the keys in the order
// written, false as 0 and integers in decimal, all with CRLF.
TEST(IniWriteFileTest, FormWrittenFromScratchKeepsKeyOrder)
{
    const std::pair<const char*, const char*> fields[] = {
        {"EditXS", "100"},   {"EditYS", "100"}, {"EditYE", "200"},
        {"EditWidth", "50"}, {"EditXE", "500"}, {"EditFileName", "EditFileName"},
        {"EditLS", "400"},   {"EditLE", "800"}, {"EditG", "0.5"},
        {"EditB", "0.2"},    {"EditR", "0.3"},
    };
    test::TempDir dir;
    const std::string path = dir.file("Farbmesser.ini");
    IniFile ini(path);
    std::string expected = "[FormMain]\r\n";
    for (const auto& [key, value] : fields) {
        ini.WriteString("FormMain", key, value);
        expected += std::string(key) + "=" + value + "\r\n";
    }
    ini.WriteBool("FormMain", "CheckBoxRef", false);
    ini.WriteInteger("FormMain", "EditLim", 10);
    expected += "CheckBoxRef=0\r\nEditLim=10\r\n";

    EXPECT_FALSE(test::exists(path)) << "nothing is written before Flush";
    ini.Flush();
    EXPECT_EQ(test::readBytes(path), expected);
    // Only the INI file is left in the directory, so no temporary file survives a successful
    // Flush.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"Farbmesser.ini"});
}

// The int32 extremes are written in plain decimal without separators, and true and false become 1
// and 0.
TEST(IniWriteFileTest, IntegersAndFlagsWrittenPlain)
{
    test::TempDir dir;
    const std::string path = dir.file("i.ini");
    IniFile ini(path);
    ini.WriteInteger("S", "a", -5);
    ini.WriteInteger("S", "b", INT32_MIN);
    ini.WriteInteger("S", "c", INT32_MAX);
    ini.WriteInteger("S", "d", 0);
    ini.WriteBool("S", "e", true);
    ini.WriteBool("S", "f", false);
    ini.Flush();
    EXPECT_EQ(test::readBytes(path), "[S]\r\na=-5\r\nb=-2147483648\r\nc=2147483647\r\nd=0\r\ne=1\r\nf=0\r\n");
}

// A Flush with no writes creates nothing and leaves the modification time alone, and the
// destructor never flushes: the unflushed write to "a" is lost.
TEST(IniWriteFileTest, FlushWithoutWritesAndDestructorWriteNothing)
{
    test::TempDir dir;
    const std::string created = dir.file("new.ini");
    const std::string existing = dir.file("old.ini");
    test::writeBytes(existing, "[S]\na=1\n");
    const auto modified = std::filesystem::last_write_time(existing);
    {
        IniFile fresh(created);
        EXPECT_EQ(fresh.ReadString("S", "a", "d"), "d");
        fresh.Flush();
        IniFile old(existing);
        old.Flush();
        IniFile unflushed(existing);
        unflushed.WriteString("S", "a", "2");
    }
    EXPECT_FALSE(test::exists(created));
    EXPECT_EQ(test::readBytes(existing), "[S]\na=1\n");
    EXPECT_EQ(std::filesystem::last_write_time(existing), modified);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"old.ini"});
}

// The second Flush has no new writes and leaves the file as changed outside; after a new write,
// the whole document held in memory replaces the file, so the outside change is gone and a=1 comes
// back.
TEST(IniWriteFileTest, FlushWritesAgainOnlyAfterNewWrites)
{
    test::TempDir dir;
    const std::string path = dir.file("f.ini");
    IniFile ini(path);
    ini.WriteString("S", "a", "1");
    ini.Flush();
    test::writeBytes(path, "changed elsewhere");
    ini.Flush();
    EXPECT_EQ(test::readBytes(path), "changed elsewhere");
    ini.WriteString("S", "b", "2");
    ini.Flush();
    EXPECT_EQ(test::readBytes(path), "[S]\r\na=1\r\nb=2\r\n");
}

// Writing through a symbolic link keeps the link a link, puts the new text into its target and
// keeps the target's mode 0640, with no extra file in the directory.
TEST(IniWriteFileTest, KeepsPermissionsAndSymbolicLinks)
{
    test::TempDir dir;
    const std::string target = dir.file("real.ini");
    const std::string link = dir.file("link.ini");
    test::writeBytes(target, "[S]\na=1\n");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    ASSERT_EQ(::symlink("real.ini", link.c_str()), 0);

    IniFile ini(link);
    ini.WriteString("S", "a", "2");
    ini.Flush();

    struct stat status {};
    ASSERT_EQ(::lstat(link.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(test::readBytes(target), "[S]\na=2\n");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"link.ini", "real.ini"}));
}

// With umask 022 a newly created file ends up 0644; the old mask is restored before the asserts,
// so a failed assert cannot leave it changed.
TEST(IniWriteFileTest, NewFileGetsPermissionsFromUmask)
{
    test::TempDir dir;
    const std::string path = dir.file("n.ini");
    const mode_t mask = ::umask(022);
    IniFile ini(path);
    ini.WriteString("S", "a", "1");
    ini.Flush();
    ::umask(mask);
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644u);
}

// Failures: the error text, the old file intact, no temporary file left, and a later Flush can still succeed.

void expectWriteError(IniFile& ini)
{
    // Flush must throw UserError with this exact message naming the path; reaching ADD_FAILURE
    // means it returned normally.
    try {
        ini.Flush();
        ADD_FAILURE() << "Flush did not fail for " << ini.Path();
    } catch (const UserError& error) {
        EXPECT_EQ(std::string(error.what()), "In " + ini.Path() + " kann nicht geschrieben werden");
    }
}

// The same object flushes successfully once the directory exists, so a failed Flush keeps its
// pending writes and nothing is left behind in between.
TEST(IniFlushFailureTest, MissingDirectory)
{
    test::TempDir dir;
    const std::string path = dir.file("fehlt/Farbmesser.ini");
    IniFile ini(path);
    ini.WriteString("S", "a", "1");
    expectWriteError(ini);
    EXPECT_TRUE(dir.entries().empty());

    std::filesystem::create_directory(dir.file("fehlt"));
    ini.Flush();
    EXPECT_EQ(test::readBytes(path), "[S]\r\na=1\r\n");
}

// A directory at the path is neither removed nor replaced by a file.
TEST(IniFlushFailureTest, PathIsDirectory)
{
    test::TempDir dir;
    std::filesystem::create_directory(dir.file("sub.ini"));
    IniFile ini(dir.file("sub.ini"));
    ini.WriteString("S", "a", "1");
    expectWriteError(ini);
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("sub.ini")));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"sub.ini"});
}

// Reading a FIFO returns the default at once, and writing to it fails without replacing the FIFO
// with a regular file.
TEST(IniFlushFailureTest, SpecialFileIsNotReplaced)
{
    test::TempDir dir;
    const std::string fifo = dir.file("pipe.ini");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    IniFile ini(fifo);
    EXPECT_EQ(ini.ReadString("S", "a", "d"), "d") << "reading must not wait for a writer";
    ini.WriteString("S", "a", "1");
    expectWriteError(ini);
    struct stat status {};
    ASSERT_EQ(::lstat(fifo.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"pipe.ini"});
}

// A write error half-way through the new file (as with a full disk), made with the file-size limit,
// which binds root too.
TEST(IniFlushFailureTest, WriteErrorKeepsOldFile)
{
    // The new value alone is far above the 4096-byte limit set below, so writing the new file
    // fails part-way through.
    test::TempDir dir;
    const std::string path = dir.file("voll.ini");
    const std::string old = "[S]\r\na=alt\r\n; bleibt\r\n";
    test::writeBytes(path, old);
    IniFile ini(path);
    ini.WriteString("S", "a", std::string(100000, 'n'));

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default; ignored, the write
    // fails with an error instead.
    const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    expectWriteError(ini);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedSignal);

    EXPECT_EQ(test::readBytes(path), old);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"voll.ini"});
    // With the limit lifted the same object's Flush succeeds, and the 100000-character value reads
    // back cut to 2047.
    ini.Flush();
    EXPECT_EQ(IniFile(path).ReadString("S", "a", ""), std::string(2047, 'n'));
}

// Neither a file inside a directory without write permission nor a file that is itself read-only
// may be changed: each Flush fails and the old bytes stay.
TEST(IniFlushFailureTest, ReadOnlyDirectoryAndFile)
{
    if (test::runningAsRoot())
        GTEST_SKIP() << "permissions do not stop root";
    test::TempDir dir;
    const std::string sub = dir.file("ro");
    std::filesystem::create_directory(sub);
    const std::string inDirectory = sub + "/a.ini";
    test::writeBytes(inDirectory, "[S]\na=1\n");
    ASSERT_EQ(::chmod(sub.c_str(), 0555), 0);
    const std::string readOnlyFile = dir.file("b.ini");
    test::writeBytes(readOnlyFile, "[S]\na=1\n");
    ASSERT_EQ(::chmod(readOnlyFile.c_str(), 0444), 0);

    for (const std::string& path : {inDirectory, readOnlyFile}) {
        IniFile ini(path);
        ini.WriteString("S", "a", "2");
        expectWriteError(ini);
        EXPECT_EQ(test::readBytes(path), "[S]\na=1\n");
    }
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"b.ini", "ro"}));
}

// The write-only file cannot be read, so the read gives the default; a successful Flush would
// leave a file holding only a=2, so an error is required and b=2 must still be there.
TEST(IniFlushFailureTest, UnreadableFileIsNotReplaced)
{
    if (test::runningAsRoot())
        GTEST_SKIP() << "permissions do not stop root";
    test::TempDir dir;
    const std::string path = dir.file("geheim.ini");
    test::writeBytes(path, "[S]\na=1\nb=2\n");
    ASSERT_EQ(::chmod(path.c_str(), 0200), 0);
    IniFile ini(path);
    EXPECT_EQ(ini.ReadString("S", "b", "d"), "d");
    ini.WriteString("S", "a", "2");
    expectWriteError(ini);
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    EXPECT_EQ(test::readBytes(path), "[S]\na=1\nb=2\n");
}

} // namespace
} // namespace fm
