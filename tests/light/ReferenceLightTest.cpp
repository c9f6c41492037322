#include "light/ReferenceLight.h"
#include "common/UserError.h"
#include "light/SpectrumCsv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <strings.h>

namespace {

using fm::ReferenceLight;
using fm::UserError;

double Planck(double nm, double kelvin)
{
    const double c2 = 1.4388e-2;
    return std::pow(nm * 1e-9, -5) / (std::exp(c2 / (nm * 1e-9 * kelvin)) - 1);
}

struct Named {
    std::string lampName;
    double nm;
    double value; // relative to the value at 560 nm, which is 100
    double tolerance;
};

class NamedLight : public testing::TestWithParam<Named> {};

TEST_P(NamedLight, GivesItsPublishedOrPhysicalValue)
{
    const Named c = GetParam();
    const ReferenceLight light = ReferenceLight::Parse(c.lampName);
    EXPECT_EQ(strcasecmp(light.Name().c_str(), c.lampName.c_str()), 0) << light.Name();
    EXPECT_NEAR(light.ValueAt(560), 100, 1e-9) << c.lampName;
    EXPECT_NEAR(light.ValueAt(c.nm), c.value, c.tolerance) << c.lampName;
}

INSTANTIATE_TEST_SUITE_P(
    Names, NamedLight,
    testing::Values(
        // Illuminant A's table (CIE 15:2004): 9.7951 at 380 nm, 241.675 at 780 nm.
        Named{"A", 380, 9.7951, 5e-4}, Named{"a", 780, 241.675, 5e-3},
        // D65's table, and between its 5 nm rows linearly (CIE 15).
        Named{"D65", 380, 49.9755, 1e-9}, Named{"d65", 382.5, (49.9755 + 52.3118) / 2, 1e-9},
        Named{"planck:2700", 450, 100 * Planck(450, 2700) / Planck(560, 2700), 1e-9},
        Named{"planck:2700,5K", 700, 100 * Planck(700, 2700.5) / Planck(560, 2700.5), 1e-9},
        // D50 and D55 from the CIE daylight formula (CIE 15:2004 tables at 5003 and 5503 K).
        Named{"daylight:5003", 400, 49.3075, 0.05}, Named{"daylight:5503 K", 450, 97.99, 0.01}));

struct Refused {
    std::string lampName;
    std::string messagePart;
};

class RefusedLight : public testing::TestWithParam<Refused> {};

TEST_P(RefusedLight, SaysWhyInGerman)
{
    const Refused c = GetParam();
    try {
        (void)ReferenceLight::Parse(c.lampName);
        FAIL() << c.lampName << " was accepted";
    } catch (const UserError& e) {
        EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Specs, RefusedLight,
    testing::Values(Refused{"D50", "Unbekanntes Referenzlicht „D50“"},
                    Refused{"", "Unbekanntes Referenzlicht"},
                    Refused{"kerze:1800", "Unbekanntes Referenzlicht"},
                    Refused{"planck:999", "von 1000 bis 25000 K, nicht für 999 K"},
                    Refused{"planck:25001", "nicht für 25001 K"},
                    Refused{"daylight:3999", "CIE-Tageslicht gibt es nur von 4000 bis 25000 K"},
                    Refused{"daylight:30000", "nicht für 30000 K"},
                    Refused{"planck:warm", "„warm“ ist keine Temperatur in Kelvin"},
                    Refused{"planck:", "„“ ist keine Temperatur"},
                    Refused{"/nonexistent/lamp.csv", "„/nonexistent/lamp.csv“ lässt sich nicht lesen"}));

TEST(ReferenceLight, ReadsAFileByItsPath)
{
    const auto path = std::filesystem::temp_directory_path() / "farbmesser-light-reference.csv";
    std::ofstream(path) << "# lamp\nnm,power\n500,1\n400,3\n600,2\n";
    const ReferenceLight light = ReferenceLight::Parse(path.string());
    std::filesystem::remove(path);
    EXPECT_EQ(light.Name(), path.string());
    EXPECT_DOUBLE_EQ(light.FromNm(), 400);
    EXPECT_DOUBLE_EQ(light.ToNm(), 600);
    EXPECT_DOUBLE_EQ(light.ValueAt(450), 2);
    EXPECT_DOUBLE_EQ(light.ValueAt(575), 1.75);
    EXPECT_EQ(light.ValueAt(399), 0);
}

TEST(ReferenceLight, SaysWhenItDoesNotCoverWhatIsNeeded)
{
    const ReferenceLight d65 = ReferenceLight::D65();
    EXPECT_NO_THROW(d65.RequireCovers(380, 780));
    try {
        d65.RequireCovers(290, 1000);
        FAIL();
    } catch (const UserError& e) {
        EXPECT_STREQ(e.what(),
                     "Das Referenzlicht „D65“ reicht nur von 300 bis 830 nm, gebraucht wird 290 bis "
                     "1000 nm.");
    }
    EXPECT_NO_THROW(ReferenceLight::Planck(3000).RequireCovers(200, 2500));
    EXPECT_TRUE(ReferenceLight::IlluminantA().Covers(100, 5000));
}

// The table a user writes: any order, comments, one header, comma or semicolon with decimal comma.
struct Table {
    std::string name;
    std::string text;
    std::vector<double> nm = {};
    std::vector<double> power = {};
};

class GoodTable : public testing::TestWithParam<Table> {};

TEST_P(GoodTable, IsReadSortedByWavelength)
{
    const Table c = GetParam();
    const fm::Spectrum spectrum = fm::ParseSpectrumCsv(c.text, "t.csv");
    EXPECT_EQ(spectrum.Wavelengths(), c.nm) << c.name;
    EXPECT_EQ(spectrum.Powers(), c.power) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Csv, GoodTable,
    testing::Values(Table{"plain", "400,1\n500,2\n", {400, 500}, {1, 2}},
                    Table{"unsorted", "700,3\n400,1\n550.5,2\n", {400, 550.5, 700}, {1, 2, 3}},
                    Table{"header and comments",
                          "# measured 2024\nwavelength,power\n\n400, 1e-3\r\n # note\n410 , -0.5\n",
                          {400, 410},
                          {1e-3, -0.5}},
                    Table{"semicolon", "nm;W\n400,5;0,25\n401;+1\n", {400.5, 401}, {0.25, 1}},
                    Table{"tab", "400\t1,5\n401\t2\n", {400, 401}, {1.5, 2}}));

class BadTable : public testing::TestWithParam<Table> {};

TEST_P(BadTable, IsRefusedNamingTheLine)
{
    const Table c = GetParam();
    try {
        (void)fm::ParseSpectrumCsv(c.text, "lampe.csv");
        FAIL() << c.name;
    } catch (const UserError& e) {
        EXPECT_EQ(std::string(e.what()), c.name);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Csv, BadTable,
    testing::Values(
        Table{"Zeile 3 der Datei „lampe.csv“ ist kein Wertepaar Wellenlänge,Leistung: „500,abc“",
              "nm,power\n400,1\n500,abc\n"},
        Table{"Zeile 2 der Datei „lampe.csv“ ist kein Wertepaar Wellenlänge,Leistung: „x,y“", "a,b\nx,y\n"},
        Table{"Zeile 1 der Datei „lampe.csv“ ist kein Wertepaar Wellenlänge,Leistung: „400,1,2“",
              "400,1,2\n"},
        Table{"Zeile 2 der Datei „lampe.csv“ ist kein Wertepaar Wellenlänge,Leistung: „-400,1“",
              "1,1\n-400,1\n"},
        Table{"Zeile 1 der Datei „lampe.csv“ ist kein Wertepaar Wellenlänge,Leistung: „12“", "12\n400,1\n"},
        Table{"Zeile 4 der Datei „lampe.csv“: die Wellenlänge 450 nm steht schon in Zeile 2.",
              "nm,p\n450,1\n500,1\n450.0,2\n"},
        Table{"Die Datei „lampe.csv“ enthält weniger als zwei Wertepaare Wellenlänge,Leistung.",
              "nm,p\n400,1\n"},
        Table{"Die Datei „lampe.csv“ enthält weniger als zwei Wertepaare Wellenlänge,Leistung.", ""}));

TEST(Spectrum, InterpolatesLinearlyAndIsZeroOutside)
{
    const fm::Spectrum s({600, 400, 500, 500}, {6, 4, 4, 6});
    EXPECT_EQ(s.Count(), 3);
    EXPECT_DOUBLE_EQ(s.ValueAt(500), 5); // two samples at one wavelength are averaged
    EXPECT_DOUBLE_EQ(s.ValueAt(450), 4.5);
    EXPECT_DOUBLE_EQ(s.ValueAt(599), 5.99);
    EXPECT_EQ(s.ValueAt(399.9), 0);
    EXPECT_EQ(s.ValueAt(600.1), 0);
    EXPECT_TRUE(s.Covers(400, 600));
    EXPECT_FALSE(s.Covers(380, 600));
    const fm::Spectrum sampled = fm::Spectrum::Sampled(380, 780, 0.1, [](double nm) { return nm; });
    EXPECT_EQ(sampled.Count(), 4001);
    EXPECT_DOUBLE_EQ(sampled.ToNm(), 780);
}

} // namespace
