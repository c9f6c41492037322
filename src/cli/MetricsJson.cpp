#include "cli/MetricsJson.h"

#include "export/ProfileCsv.h"

#include <cmath>
#include <optional>

namespace fm {

namespace {

// JSON has no NaN or infinity: a number that is not finite is not defined.
std::string number(std::optional<double> value)
{
    return value && std::isfinite(*value) ? FormatCsvNumber(*value) : "null";
}

} // namespace

std::string MetricsJson(const LightMetrics& metrics)
{
    const std::optional<ColorRendering>& rendering = metrics.rendering;
    std::string r = "null";
    if (rendering) {
        r = "[";
        for (size_t i = 0; i < rendering->r.size(); ++i) {
            if (i > 0)
                r += ',';
            r += number(rendering->r[i]);
        }
        r += "]";
    }
    const std::optional<DominantWavelength>& dominant = metrics.dominant;
    return "{\"x\":" + number(metrics.xy.x) + ",\"y\":" + number(metrics.xy.y) +
           ",\"u_prime\":" + number(metrics.uv1976.u) + ",\"v_prime\":" + number(metrics.uv1976.v) +
           ",\"cct\":" + number(metrics.temperature.kelvin) + ",\"duv\":" + number(metrics.temperature.duv) +
           ",\"ra\":" + number(rendering ? std::optional(rendering->ra) : std::nullopt) + ",\"r\":" + r +
           ",\"peak_wavelength\":" + number(metrics.shape.peakNm) +
           ",\"fwhm\":" + number(metrics.shape.fwhmNm) +
           ",\"dominant_wavelength\":" + number(dominant ? std::optional(dominant->nm) : std::nullopt) +
           ",\"purity\":" + number(dominant ? std::optional(dominant->purity) : std::nullopt) +
           ",\"range\":[" + number(metrics.fromNm) + "," + number(metrics.toNm) + "]}\n";
}

} // namespace fm
