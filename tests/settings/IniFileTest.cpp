// Reading: the rules by which the Windows profile functions read an INI file.
#include "settings/IniFile.h"
#include "settings/support/TempDir.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace std::string_literals;

namespace fm {
namespace {

// Every read in this file passes this default, so an expected value of nullopt means the key was
// not found and ReadString handed back "DEF" unchanged.
constexpr std::string_view kDefault = "DEF";

// One parameterised read: the raw file bytes, the section and key exactly as the caller passes
// them, and the value expected back, with nullopt standing for the caller's default.
struct ReadCase {
    const char* name;
    std::string text;
    std::string section;
    std::string key;
    std::optional<std::string> expected; // nullopt: the caller's default
};

// Writes the bytes into a fresh temporary directory and reads through a newly built IniFile, so no
// case sees another case's file or object.
std::string readFrom(const std::string& text, std::string_view section, std::string_view key)
{
    test::TempDir dir;
    test::writeBytes(dir.file("t.ini"), text);
    return IniFile(dir.file("t.ini")).ReadString(section, key, kDefault);
}

class IniReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(IniReadTest, ReadsValueLikeWindows)
{
    const ReadCase& c = GetParam();
    // value_or makes a nullopt case pass only when ReadString returns kDefault itself, not any
    // other string.
    EXPECT_EQ(readFrom(c.text, c.section, c.key), c.expected.value_or(std::string(kDefault)));
}

const ReadCase kReadCases[] = {
    // Blanks around lines, names and values
    {"TrimsBlanks", "  [S] \t\r\n \t key \t=  value \x1a\v\f\r\n", "S", "key", "value"},
    {"KeepsInnerBlanks", "[S]\nkey=a  b\t c\n", "S", "key", "a  b\t c"},
    {"KeepsNonBreakingSpace", "[S]\nkey=\xA0x\xA0\n", "S", "key", "\u00A0x\u00A0"},
    {"TrimsCallerNames", "[S]\nkey=1\n", " S\t", " key ", "1"},
    {"EmptyValueIsNotDefault", "[S]\nkey=\n", "S", "key", ""},
    {"BlankValueIsEmpty", "[S]\nkey=   \t\n", "S", "key", ""},
    // Headers
    {"TrimsSectionName", "[  S  ]\nk=1\n", "S", "k", "1"},
    {"IgnoresTextAfterHeader", "[S] ; comment\nk=1\n", "S", "k", "1"},
    {"HeaderUsesLastBracket", "[a]b] tail\nk=1\n", "a]b", "k", "1"},
    {"HeaderWithoutBracketIsKey", "[S]\na=1\n[T\nb=2\n", "S", "b", "2"},
    {"HeaderWithoutBracketStartsNoSection", "[S]\na=1\n[T\nb=2\n", "T", "b", std::nullopt},
    {"BracketKeyWithoutBracketReadable", "[S]\n[T=3\n", "S", "[T", "3"},
    {"BlankLinesDoNotEndSection", "[S]\n\n   \n\t\nk=1\n", "S", "k", "1"},
    {"KeysBeforeFirstHeaderBelongToNoSection", "k=1\n[S]\nx=2\n", "S", "k", std::nullopt},
    {"NoSectionNameFindsNothing", "k=1\n[S]\nx=2\n", "", "k", std::nullopt},
    {"EmptyHeaderIsNeverFound", "[]\nk=1\n", "", "k", std::nullopt},
    {"SectionOfNextHeaderIsSeparate", "[S]\na=1\n[T]\nb=2\n", "S", "b", std::nullopt},
    // Matching
    {"SectionAndKeyIgnoreCase", "[SeCtIoN]\nKeY=v\n", "section", "KEY", "v"},
    {"CaseFoldingIsAsciiOnly", "[S]\n\xC3\x84=1\n", "S", "\xC3\xA4", std::nullopt},
    {"OnlyFirstSectionOfNameIsSearched", "[S]\na=1\n[T]\n[s]\na=2\nb=3\n", "S", "b", std::nullopt},
    {"FirstSectionWinsForExistingKey", "[S]\na=1\n[s]\na=2\n", "S", "a", "1"},
    {"FirstKeyWins", "[S]\na=1\nA=2\n", "S", "a", "1"},
    {"KeyWithoutEqualsGivesDefault", "[S]\na\n", "S", "a", std::nullopt},
    {"KeyWithoutEqualsHidesLaterKey", "[S]\na\na=1\n", "S", "a", std::nullopt},
    {"EmptyKeyGivesDefault", "[S]\n=1\n", "S", "", std::nullopt},
    {"MissingSection", "[S]\na=1\n", "T", "a", std::nullopt},
    {"MissingKey", "[S]\na=1\n", "S", "b", std::nullopt},
    {"EmptyFile", "", "S", "a", std::nullopt},
    // Splitting and comments
    {"SplitsAtFirstEquals", "[S]\na = b=c\n", "S", "a", "b=c"},
    {"SemicolonLineIsKey", "[S]\n;a=1\n", "S", ";a", "1"},
    {"SemicolonInValueIsValue", "[S]\nEditB=0.2 ; blau\n", "S", "EditB", "0.2 ; blau"},
    {"HashLineIsKey", "[S]\n# x = 2\n", "S", "# x", "2"},
    // Quotes
    {"RemovesDoubleQuotes", "[S]\na=\" x y \"\n", "S", "a", " x y "},
    {"RemovesSingleQuotes", "[S]\na='x'\n", "S", "a", "x"},
    {"RemovesOnlyOnePair", "[S]\na=\"\"x\"\"\n", "S", "a", "\"x\""},
    {"KeepsUnmatchedQuotes", "[S]\na=\"x'\n", "S", "a", "\"x'"},
    {"KeepsLeadingQuoteOnly", "[S]\na=\"x\n", "S", "a", "\"x"},
    {"KeepsSingleQuoteCharacter", "[S]\na=\"\n", "S", "a", "\""},
    {"EmptyQuotesGiveEmpty", "[S]\na=\"\"\n", "S", "a", ""},
    {"InnerQuotesStay", "[S]\na=x \"y\" z\n", "S", "a", "x \"y\" z"},
    // Line ends
    {"CrLf", "[S]\r\na=1\r\nb=2\r\n", "S", "b", "2"},
    {"Lf", "[S]\na=1\nb=2", "S", "b", "2"},
    {"LoneCr", "[S]\ra=1\rb=2\r", "S", "b", "2"},
    {"MixedRuns", "[S]\n\r\r\n\n\ra=1\r\r\nb=2", "S", "a", "1"},
    {"LastLineWithoutEnd", "[S]\na=last", "S", "a", "last"},
    // Encodings
    {"SkipsUtf8Bom", "\xEF\xBB\xBF[S]\na=1\n", "S", "a", "1"},
    {"BomOnlyAtStart",
     "[S]\n\xEF\xBB\xBF"
     "a=1\n",
     "S", "a", std::nullopt},
    {"Utf8Value", "[S]\na=f\xC3\xBCr \xE2\x82\xAC \xF0\x9F\x98\x80\n", "S", "a",
     "f\u00FCr \u20AC \U0001F600"},
    {"Cp1252Key", "[Faktoren]\nFaktor f\xFCr rot=0.3\n", "Faktoren", "Faktor f\u00FCr rot", "0.3"},
    {"Cp1252Section",
     "[Gr\xF6\xDF"
     "e]\na=1\n",
     "Gr\u00F6\u00DFe", "a", "1"},
    {"Cp1252Value", "[S]\na=\x80 \x84x\x93 \xE4\xF6\xFC\xDF \x81\n", "S", "a",
     "\u20AC \u201Ex\u201C \u00E4\u00F6\u00FC\u00DF \u0081"},
    {"MixedUtf8AndCp1252", "[S]\na=f\xC3\xBCr f\xFCr\n", "S", "a", "f\u00FCr f\u00FCr"},
    {"OverlongIsCp1252", "[S]\na=\xC0\xAF\n", "S", "a", "\u00C0\u00AF"},
    {"SurrogateIsCp1252", "[S]\na=\xED\xA0\x80\n", "S", "a", "\u00ED\u00A0\u20AC"},
    {"TruncatedSequenceIsCp1252", "[S]\na=\xE2\x82\n", "S", "a", "\u00E2\u201A"},
    {"LoneContinuationIsCp1252", "[S]\na=\x9Fx\n", "S", "a", "\u0178x"},
    // NUL
    {"NulEndsValue", "[S]\na=ab\0cd\nb=2\n"s, "S", "a", "ab"},
    {"NulAfterBlankKeepsBlank", "[S]\na=x \0y\n"s, "S", "a", "x "},
    {"NulBeforeClosingQuote", "[S]\na='x'\0'\n"s, "S", "a", "x"},
    {"NulDoesNotEndFile", "[S]\na=\0\nb=2\n"s, "S", "b", "2"},
};

// Each case's name becomes the test's name, so every name in kReadCases must be distinct and
// usable as a gtest name.
INSTANTIATE_TEST_SUITE_P(Rules, IniReadTest, testing::ValuesIn(kReadCases),
                         [](const testing::TestParamInfo<ReadCase>& info) {
                             return std::string(info.param.name);
                         });

// Builds a UTF-16 little-endian file: the FF FE byte order mark, then each code unit low byte
// first; for example U+20AC gives the bytes AC 20. A character above U+FFFF is already a surrogate
// pair in the u"" literal, so it becomes four bytes.
std::string utf16Le(std::u16string_view text)
{
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

TEST(IniReadEncodingTest, ReadsUtf16LeWithBom)
{
    const std::string text =
        utf16Le(u"[Faktoren]\r\nFaktor f\u00FCr rot = '0.3' \r\n[T]\r\nx=\u20AC\U0001F600\r\n");
    // Section and key differ from the file in ASCII case while the ü matches, and the blanks and
    // single quotes around 0.3 are removed, so trimming, quote removal and matching all run on the
    // decoded UTF-16 text.
    EXPECT_EQ(readFrom(text, "faktoren", "FAKTOR F\u00FCR ROT"), "0.3");
    EXPECT_EQ(readFrom(text, "T", "x"), "\u20AC\U0001F600");
}

TEST(IniReadEncodingTest, Utf16LeOddBytesAndLoneSurrogatesDoNotBreakReading)
{
    // \xD800 is a lone high surrogate, and the extra 'z' leaves an odd number of bytes; the
    // surrogate comes back as U+FFFD and the key after it is still found.
    std::string text = utf16Le(u"[S]\nb=\xD800x\nc=3\n");
    text += 'z';
    EXPECT_EQ(readFrom(text, "S", "b"), "\uFFFDx");
    EXPECT_EQ(readFrom(text, "S", "c"), "3");
}

// A value longer than 2047 characters is cut to 2047, and one of exactly 2047 characters, even
// without a final line end, is kept whole.
TEST(IniReadLengthTest, CutsValueTo2047Characters)
{
    const std::string ascii(3000, 'a');
    EXPECT_EQ(readFrom("[S]\na=" + ascii + "\n", "S", "a"), ascii.substr(0, 2047));
    EXPECT_EQ(readFrom("[S]\na=" + ascii.substr(0, 2047), "S", "a"), ascii.substr(0, 2047));
    // Quotes go first, then the cut.
    EXPECT_EQ(readFrom("[S]\na=\"" + ascii.substr(0, 2047) + "\"", "S", "a"), ascii.substr(0, 2047));
    // Had the cut come first, the closing quote would be gone and the opening one kept; getting
    // 2047 plain characters shows the quotes were removed before cutting.
    EXPECT_EQ(readFrom("[S]\na=\"" + ascii + "\"", "S", "a"), ascii.substr(0, 2047));
}

// The limit counts characters: 2047 euro signs are 6141 UTF-8 bytes, and 2047 Windows-1252 bytes
// 0xE4 come back as 2047 two-byte ä.
TEST(IniReadLengthTest, CutCountsCharactersNotBytes)
{
    std::string utf8;
    std::string expectedUtf8;
    std::string cp1252;
    std::string mixed = "a";
    std::string expectedMixed = "a";
    for (int i = 0; i < 3000; ++i) {
        utf8 += "\xE2\x82\xAC";
        cp1252 += "\xE4";
        mixed += i % 2 ? "\xF0\x9F\x98\x80" : "\x80";
        if (i < 2047)
            expectedUtf8 += "\xE2\x82\xAC";
        // The leading "a" uses one of the 2047 characters, so only 2046 items follow it; each
        // four-byte emoji counts as one character, like each 0x80 byte read as €.
        if (i < 2046)
            expectedMixed += i % 2 ? "\xF0\x9F\x98\x80" : "\xE2\x82\xAC";
    }
    EXPECT_EQ(readFrom("[S]\na=" + utf8, "S", "a"), expectedUtf8);
    std::string expectedCp1252;
    for (int i = 0; i < 2047; ++i)
        expectedCp1252 += "\xC3\xA4";
    EXPECT_EQ(readFrom("[S]\na=" + cp1252, "S", "a"), expectedCp1252);
    EXPECT_EQ(readFrom("[S]\na=" + mixed, "S", "a"), expectedMixed);
}

// Reading a path that does not exist gives every default, and the empty directory listing shows
// that reading creates no file.
TEST(IniReadFileTest, MissingFileGivesDefaultsAndCreatesNothing)
{
    test::TempDir dir;
    const std::string path = dir.file("none.ini");
    const IniFile ini(path);
    EXPECT_EQ(ini.ReadString("S", "a", "d"), "d");
    EXPECT_EQ(ini.ReadInteger("S", "a", 42), 42);
    EXPECT_TRUE(ini.ReadBool("S", "a", true));
    EXPECT_FALSE(ini.SectionExists("S"));
    EXPECT_TRUE(dir.entries().empty());
}

// The file is created after the IniFile was built and is still seen, so the contents are loaded at
// the first read, not by the constructor.
TEST(IniReadFileTest, ReadsAtFirstAccessNotAtOpening)
{
    test::TempDir dir;
    const std::string path = dir.file("late.ini");
    const IniFile ini(path);
    test::writeBytes(path, "[S]\na=now\n");
    EXPECT_EQ(ini.ReadString("S", "a", "d"), "now");
}

// A directory, a path below a missing directory and an empty path are all read as files without
// content, giving the default and throwing nothing.
TEST(IniReadFileTest, DirectoryOrMissingDirectoryGivesDefaults)
{
    test::TempDir dir;
    EXPECT_EQ(IniFile(dir.path()).ReadString("S", "a", "d"), "d");
    EXPECT_EQ(IniFile(dir.file("no/such.ini")).ReadString("S", "a", "d"), "d");
    EXPECT_EQ(IniFile("").ReadString("S", "a", "d"), "d");
}

// A header with no keys still counts as a section; "[T" without its closing bracket is no header,
// and an empty name is never found.
TEST(IniReadFileTest, SectionExistsForFirstHeaderEvenWhenEmpty)
{
    test::TempDir dir;
    test::writeBytes(dir.file("s.ini"), "k=1\n[Empty]\n[Full]\na=1\n[T\n");
    const IniFile ini(dir.file("s.ini"));
    EXPECT_TRUE(ini.SectionExists("empty"));
    EXPECT_TRUE(ini.SectionExists("FULL"));
    EXPECT_FALSE(ini.SectionExists("T"));
    EXPECT_FALSE(ini.SectionExists(""));
}

// 100000 keys, 2000 sections, a 10 MB line without '=' and a 10 MB value: the last and first keys
// are found, ignoring case, and the huge value is cut to 2047 characters while the key after it
// still reads.
TEST(IniReadLargeTest, ManyLinesAndHugeLines)
{
    std::string text = "[First]\r\n";
    for (int i = 0; i < 100000; ++i)
        text += "Key" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
    for (int i = 0; i < 2000; ++i)
        text += "[Sec" + std::to_string(i) + "]\r\nk=" + std::to_string(i) + "\r\n";
    text +=
        "[Huge]\r\n" + std::string(10'000'000, 'x') + "\r\nv=" + std::string(10'000'000, 'y') + "\r\nafter=1";

    test::TempDir dir;
    test::writeBytes(dir.file("big.ini"), text);
    IniFile ini(dir.file("big.ini"));
    EXPECT_EQ(ini.ReadInteger("First", "Key99999", -1), 99999);
    EXPECT_EQ(ini.ReadInteger("first", "key0", -1), 0);
    EXPECT_EQ(ini.ReadInteger("Sec1999", "k", -1), 1999);
    EXPECT_EQ(ini.ReadString("Huge", "v", ""), std::string(2047, 'y'));
    EXPECT_EQ(ini.ReadString("Huge", "after", ""), "1");

    for (int i = 0; i < 2000; ++i)
        ini.WriteInteger("First", "New" + std::to_string(i), i);
    // After the rewrite, "after" still reads as 1, so replacing a 10 MB line leaves the lines
    // around it in place.
    ini.WriteString("Huge", "v", "short");
    ini.Flush();
    const IniFile reread(dir.file("big.ini"));
    EXPECT_EQ(reread.ReadInteger("First", "New1999", -1), 1999);
    EXPECT_EQ(reread.ReadInteger("First", "Key5", -1), 5);
    EXPECT_EQ(reread.ReadString("Huge", "v", ""), "short");
    EXPECT_EQ(reread.ReadString("Huge", "after", ""), "1");
}

} // namespace
} // namespace fm
