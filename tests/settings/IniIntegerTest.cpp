// The integer and flag forms of INI values.
#include "settings/IniFile.h"
#include "settings/support/TempDir.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace fm {
namespace {

struct IntegerCase {
    std::string text;
    std::optional<int32_t> expected; // nullopt: invalid
};

class IniIntegerTest : public testing::TestWithParam<IntegerCase> {};

TEST_P(IniIntegerTest, Parses)
{
    EXPECT_EQ(ParseIniInteger(GetParam().text), GetParam().expected) << '"' << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Texts, IniIntegerTest,
    testing::Values(
        // Decimal
        IntegerCase{"0", 0}, IntegerCase{"42", 42}, IntegerCase{"+7", 7}, IntegerCase{"-7", -7},
        IntegerCase{"007", 7}, IntegerCase{"-0", 0}, IntegerCase{"   12", 12}, IntegerCase{"  -3", -3},
        IntegerCase{"2147483647", 2147483647}, IntegerCase{"-2147483648", INT32_MIN},
        IntegerCase{"2147483648", std::nullopt}, IntegerCase{"-2147483649", std::nullopt},
        IntegerCase{"99999999999999999999", std::nullopt},
        // Hexadecimal
        IntegerCase{"$1F", 31}, IntegerCase{"x1F", 31}, IntegerCase{"X1f", 31}, IntegerCase{"0x1F", 31},
        IntegerCase{"0X1f", 31}, IntegerCase{"-$10", -16}, IntegerCase{"+0x10", 16},
        IntegerCase{" $7FFFFFFF", 2147483647}, IntegerCase{"$80000000", INT32_MIN},
        IntegerCase{"$FFFFFFFF", -1}, IntegerCase{"-$FFFFFFFF", 1}, IntegerCase{"$000000000001", 1},
        IntegerCase{"$100000000", std::nullopt}, IntegerCase{"$", std::nullopt},
        IntegerCase{"0x", std::nullopt}, IntegerCase{"$G", std::nullopt}, IntegerCase{"00x1", std::nullopt},
        IntegerCase{"$ 1", std::nullopt},
        // Invalid
        IntegerCase{"", std::nullopt}, IntegerCase{" ", std::nullopt}, IntegerCase{"-", std::nullopt},
        IntegerCase{"12a", std::nullopt}, IntegerCase{"- 1", std::nullopt}, IntegerCase{"+-1", std::nullopt},
        IntegerCase{"12 ", std::nullopt}, IntegerCase{"\t12", std::nullopt}, IntegerCase{"1.0", std::nullopt},
        IntegerCase{"1e3", std::nullopt}, IntegerCase{"true", std::nullopt},
        IntegerCase{std::string("1\0", 2), std::nullopt}));

// Integers and flags as read from a file: quotes and blanks around the value go before the number is parsed.
TEST(IniIntegerFileTest, ReadsIntegersAndFlags)
{
    test::TempDir dir;
    const std::string path = dir.file("z.ini");
    test::writeBytes(path, "[S]\r\na= $1F \r\nb=\"-5\"\r\nc=12a\r\nd=\r\n"
                           "f1=1\r\nf2=-1\r\nf3=2\r\nf4=0x10\r\nf5=0\r\nf6=true\r\nf7=yes\r\nf8=\r\n");
    const IniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("S", "a", 0), 31);
    EXPECT_EQ(ini.ReadInteger("S", "b", 0), -5);
    EXPECT_EQ(ini.ReadInteger("S", "c", 77), 77);
    EXPECT_EQ(ini.ReadInteger("S", "d", 77), 77);
    EXPECT_EQ(ini.ReadInteger("S", "missing", -9), -9);

    for (const char* key : {"f1", "f2", "f3", "f4"}) {
        EXPECT_TRUE(ini.ReadBool("S", key, false)) << key;
        EXPECT_TRUE(ini.ReadBool("S", key, true)) << key;
    }
    for (const char* key : {"f5", "f6", "f7", "f8"})
        EXPECT_FALSE(ini.ReadBool("S", key, false)) << key;
    // An invalid flag text falls back to the default, which may be true.
    EXPECT_TRUE(ini.ReadBool("S", "f6", true));
    EXPECT_FALSE(ini.ReadBool("S", "f5", true));
    EXPECT_TRUE(ini.ReadBool("S", "missing", true));
}

} // namespace
} // namespace fm
