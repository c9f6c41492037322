#include "app/LightMetricsCsv.h"

#include "export/ProfileCsv.h"

#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace fm {

std::string LightMetricsCsv(const LightMetrics& metrics)
{
    constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    const std::optional<ColorRendering>& rendering = metrics.rendering;
    const std::optional<DominantWavelength>& dominant = metrics.dominant;
    std::vector<std::pair<std::string, double>> rows = {
        {"x", metrics.xy.x},
        {"y", metrics.xy.y},
        {"u_prime", metrics.uv1976.u},
        {"v_prime", metrics.uv1976.v},
        {"cct", metrics.temperature.kelvin.value_or(kNone)},
        {"duv", metrics.temperature.duv},
        {"ra", rendering ? rendering->ra : kNone},
    };
    for (size_t i = 0; i < 14; ++i)
        rows.emplace_back(std::string("r").append(std::to_string(i + 1)),
                          rendering ? rendering->r[i] : kNone);
    rows.insert(rows.end(), {{"peak_wavelength", metrics.shape.peakNm},
                             {"fwhm", metrics.shape.fwhmNm.value_or(kNone)},
                             {"dominant_wavelength", dominant ? dominant->nm : kNone},
                             {"purity", dominant ? dominant->purity : kNone},
                             {"range_from", metrics.fromNm},
                             {"range_to", metrics.toNm}});
    std::string csv = "quantity,value\n";
    for (const auto& [name, value] : rows)
        csv += name + ',' + (std::isfinite(value) ? FormatCsvNumber(value) : std::string()) + '\n';
    return csv;
}

} // namespace fm
