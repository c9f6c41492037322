#include "settings/IniPhotometry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fm {
namespace {

std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct ScratchFile {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("photometry-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini");
    explicit ScratchFile(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    ~ScratchFile() { std::filesystem::remove(path); }
};

TEST(IniPhotometry, ReadsTheSectionWithEverythingOffByDefault)
{
    const std::vector<std::pair<std::string, PhotometrySettings>> cases = {
        {"", {}},
        {"[FormMain]\nEditXS=1\n", {}},
        {"[Photometrie]\nLinearesLicht=1\n", {true, "", false}},
        {"[photometrie]\nDunkelbild=/a/b c.png\nAbsorbanz=1\n", {false, "/a/b c.png", true}},
        {"[Photometrie]\nLinearesLicht=ja\nAbsorbanz=0\n", {}},
    };
    for (const auto& [text, expected] : cases) {
        ScratchFile file(text);
        EXPECT_EQ(ReadPhotometrySettings(IniFile(file.path.string())), expected) << text;
    }
}

TEST(IniPhotometry, WritesOnlyWhereTheSectionIsOrAnOptionIsOn)
{
    const std::string form = "[FormMain]\r\nEditXS=1\r\n";
    {
        ScratchFile file(form);
        IniFile ini(file.path.string());
        WritePhotometrySettings(ini, {});
        ini.Flush();
        EXPECT_EQ(readText(file.path), form);
    }
    {
        ScratchFile file(form);
        IniFile ini(file.path.string());
        const PhotometrySettings on{true, "d.png", true};
        WritePhotometrySettings(ini, on);
        ini.Flush();
        EXPECT_EQ(readText(file.path).substr(0, form.size()), form);
        EXPECT_EQ(ReadPhotometrySettings(IniFile(file.path.string())), on);

        // Switched off again: the section stays, with every option off.
        IniFile again(file.path.string());
        WritePhotometrySettings(again, {});
        again.Flush();
        EXPECT_EQ(ReadPhotometrySettings(IniFile(file.path.string())), PhotometrySettings{});
        EXPECT_NE(readText(file.path).find("LinearesLicht=0"), std::string::npos);
    }
}

} // namespace
} // namespace fm
