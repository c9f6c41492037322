#include "export/ProfileCsv.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace fm {

namespace {

// Longest line of numbers in the absolute CSV, about: five numbers of up to 12 characters and separators.
constexpr size_t kLineEstimate = 64;

// FormatCsvNumber's text, appended without a string of its own: a long profile's CSV holds tens of
// thousands of numbers.
void AppendCsvNumber(std::string& text, double value)
{
    // No value at a position (NaN) is an empty field: no number would be true.
    if (std::isnan(value))
        return;
    std::array<char, 32> buffer;
    // Most values are single-precision floats held in a double: the shortest text that reads back to the
    // same float, not the float's full binary expansion (269.089, not 269.0889892578125).
    const bool fitsSingle =
        std::fabs(value) <= std::numeric_limits<float>::max(); // else the cast is undefined
    const float single = fitsSingle ? static_cast<float>(value) : 0.0f;
    const auto result = fitsSingle && static_cast<double>(single) == value
                            ? std::to_chars(buffer.data(), buffer.data() + buffer.size(), single)
                            : std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    text.append(buffer.data(), result.ptr);
}

} // namespace

std::string FormatCsvNumber(double value)
{
    std::string text;
    AppendCsvNumber(text, value);
    return text;
}

std::string ProfileCsv(const MeasureResult& result, bool saturationColumn)
{
    const ProfileSeries& profile = result.curves;
    const SaturationMarks* saturation = saturationColumn ? &result.saturation : nullptr;
    const auto saturated = [saturation](size_t i) {
        return i < saturation->size() && (*saturation)[i] != 0 ? ",1\n" : ",0\n";
    };
    std::string csv;
    if (result.relative) {
        const bool absorbance = !result.absorbance.empty();
        const bool spectrum = result.spectrum.Count() > 0;
        csv = "wavelength,relative";
        csv += absorbance ? ",absorbance" : "";
        csv += saturation ? ",saturated" : "";
        csv += spectrum ? ",spectrum\n" : "\n";
        csv.reserve(csv.size() + profile.All.Points().size() * kLineEstimate);
        for (size_t i = 0; i < profile.All.Points().size(); ++i) {
            const SeriesPoint& point = profile.All.Points()[i];
            AppendCsvNumber(csv, point.x);
            csv += ',';
            AppendCsvNumber(csv, point.y);
            // An empty field where no light came through: no number would be true.
            if (absorbance) {
                csv += ',';
                if (i < result.absorbance.size() && result.absorbance[i])
                    AppendCsvNumber(csv, *result.absorbance[i]);
            }
            if (saturation)
                csv += i < saturation->size() && (*saturation)[i] != 0 ? ",1" : ",0";
            if (spectrum) {
                csv += ',';
                if (i < result.spectrum.Points().size())
                    AppendCsvNumber(csv, result.spectrum.Points()[i].y);
            }
            csv += '\n';
        }
        return csv;
    }
    csv = saturation ? "wavelength,red,green,blue,weighted,saturated\n"
                     : "wavelength,red,green,blue,weighted\n";
    const int count =
        std::min({profile.R.Count(), profile.G.Count(), profile.B.Count(), profile.All.Count()});
    csv.reserve(csv.size() + static_cast<size_t>(std::max(count, 0)) * kLineEstimate);
    for (int i = 0; i < count; ++i) {
        AppendCsvNumber(csv, profile.R.XValue(i));
        for (const Series* series : {&profile.R, &profile.G, &profile.B, &profile.All}) {
            csv += ',';
            AppendCsvNumber(csv, series->YValue(i));
        }
        csv += saturation ? saturated(static_cast<size_t>(i)) : "\n";
    }
    return csv;
}

std::string GermanSpreadsheetCsv(const std::string& csv)
{
    std::string text = csv;
    for (char& c : text) {
        if (c == ',')
            c = ';';
        else if (c == '.')
            c = ',';
    }
    return text;
}

} // namespace fm
