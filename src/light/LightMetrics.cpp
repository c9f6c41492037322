#include "light/LightMetrics.h"

#include "common/UserError.h"

#include <algorithm>

namespace fm {

LightMetrics MeasureLight(const Spectrum& spectrum)
{
    LightMetrics metrics;
    metrics.fromNm = std::max<double>(kCmfFromNm, spectrum.FromNm());
    metrics.toNm = std::min<double>(kCmfToNm, spectrum.ToNm());
    metrics.xyz = SpectrumXyz([&](double nm) { return spectrum.ValueAt(nm); }, metrics.fromNm, metrics.toNm);
    const double sum = metrics.xyz.X + metrics.xyz.Y + metrics.xyz.Z;
    if (spectrum.Count() < 2 || metrics.toNm - metrics.fromNm < 1 || !(sum > 0) || !(metrics.xyz.Y > 0))
        throw InputError("Das Spektrum zeigt kein Licht zwischen 360 und 830 nm.");
    metrics.coversVisible = spectrum.Covers(kVisibleFromNm, kVisibleToNm);
    metrics.xy = ToChromaticity(metrics.xyz);
    metrics.uv1976 = ToUcs1976(metrics.xyz);
    metrics.temperature = CorrelatedColorTemperature(ToUcs1960(metrics.xyz));
    if (!metrics.temperature.kelvin)
        metrics.noRenderingReason = "Ohne ähnlichste Farbtemperatur gibt es keinen Farbwiedergabeindex.";
    else if (spectrum.ToNm() <= kVisibleFromNm || spectrum.FromNm() >= kVisibleToNm)
        metrics.noRenderingReason = "Das Spektrum liegt außerhalb von 380 bis 780 nm.";
    else
        metrics.rendering = ComputeColorRendering(spectrum, *metrics.temperature.kelvin);
    metrics.shape = MeasureShape(spectrum);
    metrics.dominant = ComputeDominantWavelength(metrics.xy);
    return metrics;
}

} // namespace fm
