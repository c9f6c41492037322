#include "settings/IniCalibration.h"
#include "settings/IniCalibrationFit.h"

#include "common/UserError.h"

#include "settings/support/TempFile.h"

#include <gtest/gtest.h>

namespace fm {
namespace {

using test::TempFile;

// A calibration written and read back fits the same scale, in a file whose other sections stay.
TEST(IniCalibration, StoresTheLineAndPointsAndFitsTheSameScaleAgain)
{
    TMeasureParams line;
    line.XS = 12.5f;
    line.YS = 40.1f;
    line.XE = 780.3f;
    line.YE = 52.7f;
    const Calibration fitted = FitCalibration(
        {{100.25, 41.7, 404.656}, {200.1, 43.3, 435.833}, {480.7, 47.9, 546.074}, {620.3, 50.2, 611.6}},
        line);

    TempFile file("[FormMain]\r\nEditXS=5\r\n");
    {
        IniFile ini(file.path);
        WriteCalibrationSettings(ini, StoredCalibration(fitted, true));
        ini.Flush();
    }
    const std::string text = test::readBytes(file.path);
    EXPECT_NE(text.find("EditXS=5"), std::string::npos);
    EXPECT_NE(text.find("Punkt2=200.1,43.3,435.833"), std::string::npos) << text;

    const CalibrationSettings read = ReadCalibrationSettings(IniFile(file.path));
    EXPECT_TRUE(read.active);
    EXPECT_TRUE(read.peakLabels);
    const Calibration again = FitStoredCalibration(read);
    EXPECT_EQ(again.Coefficients, fitted.Coefficients);
    EXPECT_EQ(again.DirectionX, fitted.DirectionX);
    EXPECT_EQ(again.Points.size(), 4u);
}

TEST(IniCalibration, WritesNothingIntoAFileThatNeverHadOne)
{
    const std::string before = "[FormMain]\r\nEditXS=5\r\n";
    TempFile file(before);
    {
        IniFile ini(file.path);
        WriteCalibrationSettings(ini, {});
        ini.Flush();
    }
    EXPECT_EQ(test::readBytes(file.path), before);
    EXPECT_EQ(ReadCalibrationSettings(IniFile(file.path)), CalibrationSettings{});
}

// Switched off, the points stay for the next time, and the calibration stays off; spaces around the numbers
// are fine, as is a section of peak labels alone.
TEST(IniCalibration, OffKeepsThePoints)
{
    TempFile file("[Kalibrierung]\nAktiv=0\nLinie=0,0,100,0\nPunkte=2\nPunkt1=10,0,500\nPunkt2=90,0,600\n");
    const CalibrationSettings read = ReadCalibrationSettings(IniFile(file.path));
    EXPECT_FALSE(read.active);
    ASSERT_EQ(read.points.size(), 2u);
    EXPECT_EQ(read.points[1], (StoredCalibrationPoint{90, 0, 600}));

    TempFile spaced(
        "[Kalibrierung]\nAktiv= 1 \nLinie=0,0,100,0\nPunkte= 2\nPunkt1=10,0,500\nPunkt2=90,0,600\n");
    EXPECT_TRUE(ReadCalibrationSettings(IniFile(spaced.path)).active);
    TempFile labels("[Kalibrierung]\nSpitzen=1\n");
    EXPECT_TRUE(ReadCalibrationSettings(IniFile(labels.path)).peakLabels);
    EXPECT_FALSE(ReadCalibrationSettings(IniFile(labels.path)).active);
}

struct ModelCase {
    const char* name;
    ModelChoice model;
    const char* stored; // the key's line, "" for none
};

class IniCalibrationModel : public testing::TestWithParam<ModelCase> {};

// The model is stored with the points and fits the same scale again; the polynomial up to degree 3, which
// every calibration was before there was a choice, writes no key, so that such files stay as they were.
TEST_P(IniCalibrationModel, StoredWithThePointsAndReadBack)
{
    const ModelCase& c = GetParam();
    const std::string section = "[Kalibrierung]\r\nAktiv=1\r\nLinie=0,0,800,0\r\nPunkte=4\r\n"
                                "Punkt1=100,0,404.656\r\nPunkt2=200,0,435.833\r\nPunkt3=480,0,546.074\r\n"
                                "Punkt4=620,0,611.6\r\n";
    TempFile file(section + "Spitzen=0\r\n");
    CalibrationSettings settings = ReadCalibrationSettings(IniFile(file.path));
    EXPECT_EQ(settings.model, kStoredPolynomial);
    settings.model = c.model;
    {
        IniFile ini(file.path);
        WriteCalibrationSettings(ini, settings);
        ini.Flush();
    }
    const std::string text = test::readBytes(file.path);
    EXPECT_EQ(text, section + "Spitzen=0\r\n" + c.stored) << text;
    const CalibrationSettings read = ReadCalibrationSettings(IniFile(file.path));
    EXPECT_EQ(read.model, c.model);
    const Calibration fit = FitStoredCalibration(read);
    EXPECT_EQ(fit.Chosen, c.model);
    EXPECT_EQ(StoredCalibration(fit, false).model, c.model);

    // A key once written follows the choice back to the plain polynomial.
    settings.model = kStoredPolynomial;
    {
        IniFile ini(file.path);
        WriteCalibrationSettings(ini, settings);
        ini.Flush();
    }
    EXPECT_EQ(ReadCalibrationSettings(IniFile(file.path)).model, kStoredPolynomial);
}

INSTANTIATE_TEST_SUITE_P(
    Models, IniCalibrationModel,
    testing::Values(
        ModelCase{"automatic", ModelChoice{CalibrationModel::Automatic}, "Modell=automatisch\r\n"},
        ModelCase{"physical", ModelChoice{CalibrationModel::Physical}, "Modell=physikalisch\r\n"},
        ModelCase{"straight", ModelChoice{CalibrationModel::Polynomial, 1}, "Modell=Polynom 1\r\n"},
        ModelCase{"quadratic", ModelChoice{CalibrationModel::Polynomial, 2}, "Modell=Polynom 2\r\n"},
        ModelCase{"cubic", kStoredPolynomial, ""}),
    [](const testing::TestParamInfo<ModelCase>& info) { return info.param.name; });

// A section edited into something unreadable names the key; nothing is made up from it.
TEST(IniCalibration, UnreadableSectionNamesTheKey)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Linie=0,0,100\nPunkte=1\nPunkt1=1,2,3\n", "Linie=0,0,100"},
        {"Linie=0,0,100,0\nPunkte=2\nPunkt1=1,2,3\n", "Punkt2="},
        {"Linie=0,0,100,0\nPunkte=1\nPunkt1=1,2;3\n", "Punkt1=1,2;3"},
        {"Linie=0,0,100,0\nPunkte=1\nPunkt1=1,2,546,1\n", "Punkt1=1,2,546,1"},
        {"Linie=0,0,100,0\nPunkte=1\nPunkt1=1,2,nan\n", "Punkt1=1,2,nan"},
        {"Linie=0,0,1e999,0\nPunkte=1\nPunkt1=1,2,3\n", "Linie="},
        {"Linie=0,0,100,0\nPunkte=-1\n", "Punkte=-1"},
        {"Linie=0,0,100,0\nPunkte=1\nPunkt1=1,,3\n", "Punkt1=1,,3"},
        {"Linie=0,0,100,0\nPunkte=1\nPunkt1=1,2,3\nModell=Polynom 4\n",
         "Modell=Polynom 4 (erwartet wird automatisch, physikalisch oder Polynom 1, 2 oder 3)"},
    };
    for (const auto& [body, named] : cases) {
        TempFile file("[Kalibrierung]\nAktiv=1\n" + body);
        try {
            ReadCalibrationSettings(IniFile(file.path));
            ADD_FAILURE() << body;
        } catch (const UserError& e) {
            EXPECT_NE(std::string(e.what()).find(named), std::string::npos) << e.what();
        }
    }
}

// A switch or a count that cannot be read would turn the calibration off without a word: each is an error
// that names the key, as is a calibration switched on without its count.
TEST(IniCalibration, UnreadableSwitchOrCountIsAnError)
{
    const std::string points = "Linie=0,0,100,0\nPunkt1=10,0,500\nPunkt2=90,0,600\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Aktiv=maybe\nPunkte=2\n" + points, "Aktiv=maybe"},
        {"Aktiv=\nPunkte=2\n" + points, "Aktiv="},
        {"Aktiv=2\nPunkte=2\n" + points, "Aktiv=2"},
        {"Aktiv=1\nPunkte=zwei\n" + points, "Punkte=zwei"},
        {"Aktiv=0\nPunkte=2x\n" + points, "Punkte=2x"},
        {"Aktiv=1\n" + points, "Punkte fehlt"},
    };
    for (const auto& [body, named] : cases) {
        TempFile file("[Kalibrierung]\n" + body);
        try {
            ReadCalibrationSettings(IniFile(file.path));
            ADD_FAILURE() << body;
        } catch (const UserError& e) {
            EXPECT_NE(std::string(e.what()).find(named), std::string::npos) << e.what();
        }
    }
}

} // namespace
} // namespace fm
