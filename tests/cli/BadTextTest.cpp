// Bad text on the command line and in configuration files: megabyte fields, NUL bytes, invalid UTF-8,
// 100,000 lines, a 10 MB line, duplicate sections and keys. Each reads as the window reads it.
#include "support/CliFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;
using fm::test::RunTool;
using fm::test::Scratch;

TEST(CliBadText, MegabyteFieldsAreReadWhole)
{
    Scratch scratch;
    const std::string picture = scratch.SavePng("bild.png", fm::test::HorizontalGradient(600, 300));
    const auto withSets = [&](const std::string& xs, const std::string& width) {
        return RunTool({"--set", "EditXS=" + xs, "--set", "EditWidth=" + width, picture});
    };
    const fm::test::CliResult plain = withSets("100", "2");
    ASSERT_EQ(plain.code, 0) << plain.err;

    // A megabyte of leading zeros and trailing decimals is still 100 and 2.
    const fm::test::CliResult padded =
        withSets(std::string(1 << 20, '0') + "100", "2." + std::string(1 << 20, '0'));
    EXPECT_EQ(padded.code, 0) << padded.err;
    EXPECT_EQ(padded.out, plain.out);

    // A megabyte of digits does not fit a 32-bit float.
    const fm::test::CliResult huge = withSets(std::string(1 << 20, '1'), "2");
    EXPECT_EQ(huge.code, 1);
    EXPECT_NE(huge.err.find("Gleitkommaüberlauf"), std::string::npos) << huge.err;
}

TEST(CliBadText, ABadConfigurationReadsLikeItsCleanEquivalent)
{
    Scratch scratch;
    const std::string picture = scratch.SavePng("bild.png", fm::test::HorizontalGradient(600, 300));
    std::string junk;
    for (int i = 0; i < 100000; ++i)
        junk += "Zeile" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    const std::string bad = "[Vorher]\n" + junk + "[FormMain]\n" +
                            "EditXS=50\0ohne Belang\n"s + // NUL ends the value
                            "EditYS=6\xFF"
                            "0\n"         // invalid UTF-8: 6, then invalid
                            "EditXS=99\n" // a later key is never read
                            "EditXE=" +
                            std::string(10 * 1024 * 1024, '5') +
                            "\n" // 2047 fives
                            "EditYE=60\nEditLS=400\nEditLE=800\nEditWidth=4\nEditR=1\nEditG=1\nEditB=1\n"
                            "[FormMain]\nEditXS=300\n"; // a later section neither
    const std::string clean = "[FormMain]\nEditXS=50\nEditYS=6\xC3\xBF"
                              "0\nEditXE=" +
                              std::string(2047, '5') +
                              "\nEditYE=60\nEditLS=400\nEditLE=800\nEditWidth=4\nEditR=1\nEditG=1\nEditB=1\n";
    const fm::test::CliResult fromBad =
        RunTool({"--config", scratch.WriteText("schlecht.ini", bad), picture});
    const fm::test::CliResult fromClean =
        RunTool({"--config", scratch.WriteText("sauber.ini", clean), picture});
    // 2047 fives overflow a 32-bit float either way: the same error for both.
    EXPECT_EQ(fromBad.code, fromClean.code);
    EXPECT_EQ(fromBad.out, fromClean.out);
    EXPECT_EQ(fromBad.err.substr(fromBad.err.find(':')), fromClean.err.substr(fromClean.err.find(':')));

    // With a short EditXE the same file measures.
    const std::string shortLine =
        "[FormMain]\nEditXS=50\0x\nEditYS=6\xFF"
        "0\nEditXS=99\nEditXE=70\n"
        "EditYE=60\nEditLS=400\nEditLE=800\nEditWidth=4\nEditR=1\nEditG=1\nEditB=1\n"s;
    const fm::test::CliResult measured =
        RunTool({"--config", scratch.WriteText("kurz.ini", shortLine), picture});
    const fm::test::CliResult expected =
        RunTool({"--set", "EditXS=50",  "--set", "EditYS=6ÿ0", "--set", "EditXE=70",   "--set", "EditYE=60",
                 "--set", "EditLS=400", "--set", "EditLE=800", "--set", "EditWidth=4", "--set", "EditR=1",
                 "--set", "EditG=1",    "--set", "EditB=1",    picture});
    ASSERT_EQ(expected.code, 0) << expected.err;
    EXPECT_EQ(measured.code, 0) << measured.err;
    EXPECT_EQ(measured.out, expected.out);
}

} // namespace
