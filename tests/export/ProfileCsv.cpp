/*
 * Checks the exact CSV text that ProfileCsv builds from a MeasureResult, and the number text from
 * FormatCsvNumber that every field uses. Each row holds the wavelength followed by either the red,
 * green, blue and weighted curves or the single relative curve. After these come the optional
 * absorbance, saturated and spectrum columns, in that order. GermanSpreadsheetCsv then rewrites
 * the plain text for spreadsheets set to German.
 */
#include "export/ProfileCsv.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <tuple>

namespace fm {
namespace {

// Each case pins the exact text and also checks that parsing it gives back the original number.
TEST(ProfileCsv, NumbersAreTheShortestRoundTrip)
{
    const std::vector<std::pair<double, std::string>> cases = {
        {0.0, "0"},
        {-0.0, "-0"},
        {400.0, "400"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        // Floats held in doubles: the shortest text of the float, which reads back to the same float.
        {static_cast<double>(0.3f), "0.3"},
        {static_cast<double>(269.089f), "269.089"},
        {static_cast<double>(std::numeric_limits<float>::max()), "3.4028235e+38"},
        {static_cast<double>(-1.25e-3f), "-0.00125"},
        {1.0 / 3.0, "0.3333333333333333"},
        {-2.5, "-2.5"},
        {1e21, "1e+21"},
        {1.5e-7, "1.5e-07"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(FormatCsvNumber(value), text);
        // The same value as ever: read back as the type it was, it is the same number.
        double back = 0;
        std::from_chars(text.data(), text.data() + text.size(), back);
        // A value that a float holds exactly is written as the shortest text of that float. For
        // example, 0.3f widened to double is not the double nearest 0.3, so reading "0.3" back as
        // a double differs. Only narrowing both values to float makes them equal. Values such as
        // 0.1 or 1.0/3.0 fail this test and must round-trip as doubles.
        if (static_cast<double>(static_cast<float>(value)) == value)
            EXPECT_EQ(static_cast<float>(back), static_cast<float>(value)) << text;
        else
            EXPECT_EQ(back, value) << text;
    }
    // NaN stands for a missing value, so its field stays empty and the column count stays the
    // same.
    EXPECT_EQ(FormatCsvNumber(std::numeric_limits<double>::quiet_NaN()), "") << "no value: an empty field";
}

TEST(ProfileCsv, AbsoluteHasAllFourCurvesRelativeOnlyTheWeighted)
{
    // Absolute results write all four curves, one row per sample. Negative zero keeps its sign, as
    // "-0".
    MeasureResult result;
    ProfileSeries& profile = result.curves;
    profile.R.AddXY(400, 1);
    profile.G.AddXY(400, 2);
    profile.B.AddXY(400, 3);
    profile.All.AddXY(400, 0.1);
    profile.R.AddXY(401.5, -0.0);
    profile.G.AddXY(401.5, 255);
    profile.B.AddXY(401.5, 0.5);
    profile.All.AddXY(401.5, 127.75);
    EXPECT_EQ(ProfileCsv(result),
              "wavelength,red,green,blue,weighted\n400,1,2,3,0.1\n401.5,-0,255,0.5,127.75\n");

    // A relative result has only the weighted curve, under the header "relative". Rows keep the
    // order in which points were added, so 800 comes before 399.9 and nothing is sorted.
    MeasureResult relative;
    relative.relative = true;
    relative.curves.All.AddXY(800, 100);
    relative.curves.All.AddXY(399.9, 0);
    EXPECT_EQ(ProfileCsv(relative), "wavelength,relative\n800,100\n399.9,0\n");
}

TEST(ProfileCsv, AbsorbanceFollowsRelativeAndIsEmptyWhereThereIsNone)
{
    MeasureResult result;
    result.relative = true;
    result.curves.All.AddXY(500, 10);
    result.curves.All.AddXY(501, 0);
    result.curves.All.AddXY(502, 100);
    // Absorbance holds one optional entry per row, and nullopt gives an empty field. The saturated
    // column appears only when the second argument is true, and it comes after absorbance.
    result.absorbance = {1.0, std::nullopt, 0.0};
    result.saturation = {0, 1, 0};
    EXPECT_EQ(ProfileCsv(result), "wavelength,relative,absorbance\n500,10,1\n501,0,\n502,100,0\n");
    EXPECT_EQ(ProfileCsv(result, true),
              "wavelength,relative,absorbance,saturated\n500,10,1,0\n501,0,,1\n502,100,0,0\n");
}

// The light's spectrum is the last column, after every other, with an empty field where it has no value.
TEST(ProfileCsv, SpectrumComesLastAndIsEmptyWhereThereIsNone)
{
    MeasureResult result;
    result.relative = true;
    // The middle sample is NaN in both the curve and the spectrum, so both of its fields come out
    // empty.
    for (const auto& [x, y, power] :
         {std::tuple{500.0, 10.0, 0.25}, {501.0, std::nan(""), std::nan("")}, {502.0, 40.0, 1.0}}) {
        result.curves.All.AddXY(x, y);
        result.spectrum.AddXY(x, power);
    }
    result.saturation = {0, 1, 0};
    struct Case {
        bool absorbance;
        bool saturation;
        const char* csv;
    };
    const Case cases[] = {
        {false, false, "wavelength,relative,spectrum\n500,10,0.25\n501,,\n502,40,1\n"},
        {false, true, "wavelength,relative,saturated,spectrum\n500,10,0,0.25\n501,,1,\n502,40,0,1\n"},
        {true, true,
         "wavelength,relative,absorbance,saturated,spectrum\n500,10,1,0,0.25\n501,,,1,\n502,40,,0,1\n"},
    };
    for (const Case& c : cases) {
        // Clearing absorbance removes its column, so the same result serves every case. Its
        // nullopt entries give empty fields even where the curve has a value.
        result.absorbance.clear();
        if (c.absorbance)
            result.absorbance = {1.0, std::nullopt, std::nullopt};
        EXPECT_EQ(ProfileCsv(result, c.saturation), c.csv);
    }
}

// For a spreadsheet set to German: semicolons between fields, decimal commas, empty fields kept.
TEST(ProfileCsv, GermanSpreadsheetsGetSemicolonsAndDecimalCommas)
{
    MeasureResult result;
    result.relative = true;
    result.curves.All.AddXY(400, 12.5);
    result.curves.All.AddXY(400.5, std::numeric_limits<double>::quiet_NaN());
    result.curves.All.AddXY(401, 1.5e-7);
    const std::string plain = ProfileCsv(result);
    EXPECT_EQ(plain, "wavelength,relative\n400,12.5\n400.5,\n401,1.5e-07\n");
    // The conversion turns the field commas into semicolons and the decimal points into commas. It
    // leaves the exponent and the empty field after 400,5 as they are.
    EXPECT_EQ(GermanSpreadsheetCsv(plain), "wavelength;relative\n400;12,5\n400,5;\n401;1,5e-07\n");
}

} // namespace
} // namespace fm
