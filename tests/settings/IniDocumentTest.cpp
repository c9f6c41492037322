// The in-memory document against arbitrary bytes.
#include "settings/IniDocument.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace fm {
namespace {

// Random bytes, weighted towards the characters that carry meaning. Whatever the file holds, nothing
// crashes, a key written reads back before and after a save, and every other key keeps its value.
TEST(IniDocumentRobustnessTest, RandomFilesReadAndWriteConsistently)
{
    const std::string alphabet = "[]=\"'\r\n \t\x1a;abAB\0\xA0\xC3\xBC\xFF\xFE\xEF\xBB\xBF\x80"s;
    const char* sections[] = {"a", "A", "b", "[a", "ab", ""};
    const char* keys[] = {"a", "b", "\"a\"", "", "a]", "[a"};
    std::mt19937 random(20240601);

    for (int round = 0; round < 5000; ++round) {
        std::string text;
        const int length = static_cast<int>(random() % 160);
        for (int i = 0; i < length; ++i)
            text +=
                random() % 4 == 0 ? static_cast<char>(random() % 256) : alphabet[random() % alphabet.size()];

        IniDocument document(text);
        std::vector<std::optional<std::string>> before;
        for (const char* section : sections) {
            for (const char* key : keys)
                before.push_back(document.read(section, key));
        }
        ASSERT_TRUE(document.write("ab", "b", "written"));
        ASSERT_EQ(document.read("AB", "B"), "written") << testing::PrintToString(text);

        const IniDocument reread(document.serialize());
        ASSERT_EQ(reread.read("ab", "b"), "written") << testing::PrintToString(text);
        std::size_t i = 0;
        for (const char* section : sections) {
            for (const char* key : keys) {
                if (std::string_view(section) != "ab" || std::string_view(key) != "b") {
                    EXPECT_EQ(reread.read(section, key), before[i])
                        << section << "/" << key << " in " << testing::PrintToString(text);
                }
                ++i;
            }
        }
    }
}

// A key that cannot come back under its own name is refused, because its line would be read under
// another name and shadow or replace that key.
TEST(IniDocumentRobustnessTest, RefusesKeysReadUnderAnotherName)
{
    struct Case {
        const char* key;
        const char* value;
    };
    const Case cases[] = {{"x=]", ""}, {"x=1", "2"}, {"x =", "v"}, {"=", "v"}, {"[b]", ""}, {"[b", "]"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const std::string text = "[a]\ny=1\n[a]\nx=2\n[b]\nz=3\n";
        IniDocument document(text);
        EXPECT_FALSE(document.write("a", c.key, c.value));
        EXPECT_EQ(document.serialize(), text);
        EXPECT_EQ(document.read("a", "x"), std::nullopt);
        EXPECT_EQ(document.read("b", "z"), "3");
    }
}

// Names the format cannot hold ("=" in a key, brackets, line breaks) may not read back, but must not break
// anything.
TEST(IniDocumentRobustnessTest, OddNamesNeverCrash)
{
    const std::string names[] = {"a=b", "[a]", "a]", "[a", "=", "]", "a\nb", "\r", "\0a"s, " ", "\xFF", "a"};
    std::mt19937 random(99);
    IniDocument document("[a]\na=1\n[a=b]\n"s);
    for (int round = 0; round < 3000; ++round) {
        const std::string& section = names[random() % std::size(names)];
        const std::string& key = names[random() % std::size(names)];
        document.write(section, key, names[random() % std::size(names)]);
        document.read(names[random() % std::size(names)], names[random() % std::size(names)]);
    }
    const IniDocument reread(document.serialize());
    for (const std::string& section : names) {
        for (const std::string& key : names)
            reread.read(section, key);
    }
}

// Saving what was read gives back the same bytes, whatever they are.
TEST(IniDocumentRobustnessTest, UnchangedDocumentSavesIdentically)
{
    const std::string alphabet = "[]=\r\n \x1a\0\xC3\xBC\xFF\xFE\xEF\xBB\xBF"s;
    std::mt19937 random(7);
    for (int round = 0; round < 5000; ++round) {
        std::string text;
        const int length = static_cast<int>(random() % 100);
        for (int i = 0; i < length; ++i)
            text +=
                random() % 3 == 0 ? static_cast<char>(random() % 256) : alphabet[random() % alphabet.size()];
        // UTF-16 files keep their text, not necessarily their bytes (odd bytes, lone surrogates).
        if (text.starts_with("\xFF\xFE"))
            continue;
        ASSERT_EQ(IniDocument(text).serialize(), text);
    }
}

} // namespace
} // namespace fm
