#include "settings/IniPhotometry.h"

#include "settings/support/TempFile.h"

#include <gtest/gtest.h>

namespace fm {
namespace {

using test::TempFile;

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
        TempFile file(text);
        EXPECT_EQ(ReadPhotometrySettings(IniFile(file.path)), expected) << text;
    }
}

TEST(IniPhotometry, WritesOnlyWhereTheSectionIsOrAnOptionIsOn)
{
    const std::string form = "[FormMain]\r\nEditXS=1\r\n";
    {
        TempFile file(form);
        IniFile ini(file.path);
        WritePhotometrySettings(ini, {});
        ini.Flush();
        EXPECT_EQ(test::readBytes(file.path), form);
    }
    {
        TempFile file(form);
        IniFile ini(file.path);
        const PhotometrySettings on{true, "d.png", true};
        WritePhotometrySettings(ini, on);
        ini.Flush();
        EXPECT_EQ(test::readBytes(file.path).substr(0, form.size()), form);
        EXPECT_EQ(ReadPhotometrySettings(IniFile(file.path)), on);

        // Switched off again: the section stays, with every option off.
        IniFile again(file.path);
        WritePhotometrySettings(again, {});
        again.Flush();
        EXPECT_EQ(ReadPhotometrySettings(IniFile(file.path)), PhotometrySettings{});
        EXPECT_NE(test::readBytes(file.path).find("LinearesLicht=0"), std::string::npos);
    }
}

} // namespace
} // namespace fm
