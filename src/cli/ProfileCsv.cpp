#include "cli/ProfileCsv.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace fm {

std::string FormatCsvNumber(double value)
{
    std::array<char, 32> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

std::string ProfileCsv(const ProfileSeries& profile, bool relative)
{
    std::string csv;
    if (relative) {
        csv = "wavelength,relative\n";
        for (const SeriesPoint& point : profile.All.Points())
            csv += FormatCsvNumber(point.x) + ',' + FormatCsvNumber(point.y) + '\n';
        return csv;
    }
    csv = "wavelength,red,green,blue,weighted\n";
    const int count =
        std::min({profile.R.Count(), profile.G.Count(), profile.B.Count(), profile.All.Count()});
    for (int i = 0; i < count; ++i) {
        csv += FormatCsvNumber(profile.R.XValue(i));
        for (const Series* series : {&profile.R, &profile.G, &profile.B, &profile.All})
            csv += ',' + FormatCsvNumber(series->YValue(i));
        csv += '\n';
    }
    return csv;
}

} // namespace fm
