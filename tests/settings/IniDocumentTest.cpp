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
                before.push_back(document.Read(section, key));
        }
        ASSERT_TRUE(document.Write("ab", "b", "written"));
        ASSERT_EQ(document.Read("AB", "B"), "written") << testing::PrintToString(text);

        const IniDocument reread(document.Serialize());
        ASSERT_EQ(reread.Read("ab", "b"), "written") << testing::PrintToString(text);
        std::size_t i = 0;
        for (const char* section : sections) {
            for (const char* key : keys) {
                if (std::string_view(section) != "ab" || std::string_view(key) != "b") {
                    EXPECT_EQ(reread.Read(section, key), before[i])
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
        EXPECT_FALSE(document.Write("a", c.key, c.value));
        EXPECT_EQ(document.Serialize(), text);
        EXPECT_EQ(document.Read("a", "x"), std::nullopt);
        EXPECT_EQ(document.Read("b", "z"), "3");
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
        ASSERT_EQ(IniDocument(text).Serialize(), text);
    }
}

} // namespace
} // namespace fm
