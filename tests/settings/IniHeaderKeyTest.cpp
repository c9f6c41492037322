// A key whose line would read as a section header (found by fuzzing): writing it would end its section
// early and hide a later section of the same name, so nothing is written.
#include "settings/IniDocument.h"

#include <gtest/gtest.h>

#include <string>

namespace fm {
namespace {

struct KeyCase {
    const char* key;
    const char* value;
    bool written;
};

TEST(IniHeaderKeyTest, KeysThatReadAsHeadersAreNotWrittenAndHideNothing)
{
    const std::string file = "[a]\r\nk=1\r\n[b]\r\nx=2\r\n[b=]\r\ny=3\r\n";
    const KeyCase cases[] = {
        {"[b]", "", false}, {"[b", "]", false}, {" [b]x", "1", false}, {"[b]", "[c]", false},
        {"[b", "1", true},  {"b]", "1", true},  {"x[b]", "1", true},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        IniDocument document(file);
        EXPECT_EQ(document.Write("a", c.key, c.value), c.written);
        const IniDocument reread(document.Serialize());
        EXPECT_EQ(reread.Read("b", "x"), "2");
        EXPECT_EQ(reread.Read("b=", "y"), "3");
        EXPECT_EQ(reread.Read("a", "k"), "1");
        if (c.written)
            EXPECT_EQ(reread.Read("a", c.key), c.value);
        else
            EXPECT_EQ(document.Serialize(), file);
    }
}

} // namespace
} // namespace fm
