#include "settings/IniReference.h"

#include "common/UserError.h"

#include "settings/support/TempFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace fm {
namespace {

using test::TempFile;

// Written and read back, the reference is the same bit for bit, a position without value included, in a file
// whose other sections stay; a file that never had one stays as it was.
TEST(IniReference, StoresThePointsExactlyBesideTheOtherSections)
{
    ReferenceSettings settings;
    settings.picture = "/fotos/lampe 1.png";
    settings.reference.AddXY(400, 25.5);
    settings.reference.AddXY(400.96852300242134, 1.0 / 3);
    settings.reference.AddXY(401.9, std::numeric_limits<double>::quiet_NaN());

    TempFile file("[FormMain]\r\nEditXS=5\r\n");
    {
        IniFile ini(file.path);
        WriteReferenceSettings(ini, settings);
        ini.Flush();
    }
    const std::string text = test::readBytes(file.path);
    EXPECT_NE(text.find("[FormMain]\r\nEditXS=5\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Bild=/fotos/lampe 1.png\r\nPunkte=3\r\nPunkt1=400,25.5\r\n"), std::string::npos)
        << text;

    const ReferenceSettings read = ReadReferenceSettings(IniFile(file.path));
    EXPECT_EQ(read.picture, settings.picture);
    ASSERT_EQ(read.reference.Count(), 3);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(read.reference.XValue(i), settings.reference.XValue(i)) << i;
        EXPECT_EQ(read.reference.YValue(i), settings.reference.YValue(i)) << i;
    }
    EXPECT_TRUE(std::isnan(read.reference.YValue(2)));

    TempFile plain("[FormMain]\r\nEditXS=5\r\n");
    IniFile ini(plain.path);
    WriteReferenceSettings(ini, {});
    ini.Flush();
    EXPECT_EQ(test::readBytes(plain.path), "[FormMain]\r\nEditXS=5\r\n");
    EXPECT_EQ(ReadReferenceSettings(IniFile(plain.path)).reference.Count(), 0);
}

TEST(IniReference, ASectionThatCannotBeReadNamesTheKey)
{
    const struct {
        const char* section;
        const char* key; // named in the message
    } cases[] = {
        {"Punkte=zwei\r\n", "Punkte=zwei"},
        {"Punkte=-1\r\n", "Punkte=-1"},
        {"Punkte=2\r\nPunkt1=400,1\r\n", "Punkt2="},
        {"Punkte=1\r\nPunkt1=400\r\n", "Punkt1=400"},
        {"Punkte=1\r\nPunkt1=400,1,2\r\n", "Punkt1=400,1,2"},
        {"Punkte=1\r\nPunkt1=400;1\r\n", "Punkt1=400;1"},
        {"Punkte=1\r\nPunkt1=nan,1\r\n", "Punkt1=nan,1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        TempFile file(std::string("[Referenz]\r\n") + c.section);
        try {
            ReadReferenceSettings(IniFile(file.path));
            ADD_FAILURE() << "no error";
        } catch (const UserError& e) {
            EXPECT_NE(std::string(e.what()).find(c.key), std::string::npos) << e.what();
        }
    }
}

} // namespace
} // namespace fm
