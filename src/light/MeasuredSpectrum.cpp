#include "light/MeasuredSpectrum.h"

#include "common/UserError.h"

#include <cmath>
#include <utility>

namespace fm {

ReferenceSpectrum ToReferenceSpectrum(const ReferenceLight& light)
{
    return {light.Name(), [light](double nm) { return light.ValueAt(nm); }, light.FromNm(), light.ToNm()};
}

Spectrum MeasuredSpectrum(const Series& spectrum)
{
    std::vector<double> wavelengths;
    std::vector<double> powers;
    for (const SeriesPoint& point : spectrum.Points()) {
        if (std::isfinite(point.x) && std::isfinite(point.y)) {
            wavelengths.push_back(point.x);
            powers.push_back(point.y);
        }
    }
    return Spectrum(std::move(wavelengths), std::move(powers));
}

LightMetrics MeasureResultLight(const MeasureResult& result)
{
    if (result.spectrum.Count() == 0)
        throw InputError("Kein Spektrum gemessen: es braucht lineares Licht, eine Referenz und das Spektrum "
                         "ihrer Lampe");
    return MeasureLight(MeasuredSpectrum(result.spectrum));
}

} // namespace fm
