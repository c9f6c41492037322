#include "measure/calibration/WeightedCurvePeaks.h"

#include "measure/calibration/NarrowComponent.h"
#include "measure/profile/Profile.h"

#include <utility>

namespace fm {

std::vector<double> PlainWeightedCurve(const Bitmap32& picture, const TMeasureParams& line,
                                       ClippedChannels* clipped)
{
    ProfileRequest request;
    request.saturation = clipped != nullptr;
    MeasureResult profile = ComputeProfile(picture, line, request);
    if (clipped) {
        clipped->Marks = std::move(profile.saturation);
        const Series* channels[] = {&profile.curves.R, &profile.curves.G, &profile.curves.B};
        for (size_t c = 0; c < 3; ++c) {
            clipped->Curves[c].clear();
            for (const SeriesPoint& point : channels[c]->Points())
                clipped->Curves[c].push_back(point.y);
        }
    }
    std::vector<double> values;
    values.reserve(profile.curves.All.Points().size());
    for (const SeriesPoint& point : profile.curves.All.Points())
        values.push_back(point.y);
    return values;
}

std::vector<Peak> WeightedCurvePeaks(const std::vector<double>& curve, const TMeasureParams& line,
                                     const std::optional<Calibration>& calibration, LineKind kind,
                                     const ClippedChannels& clipped, const LineList* lamp)
{
    PeakOptions options;
    options.Dips = kind == LineKind::Absorption;
    options.EncodedFullScale = WeightedCurveFullScale(line.FactorR, line.FactorG, line.FactorB);
    const StepWavelength wavelength =
        calibration ? CalibratedStepWavelength(*calibration, line) : LinearStepWavelength(line);
    std::vector<Peak> peaks = FindPeaks(curve, wavelength, options);
    if (!options.Dips)
        PlaceClippedPeaks(peaks, clipped, wavelength);
    if (!options.Dips && calibration && lamp)
        PlaceLinesBesideBands(peaks, *lamp, calibration->Points, line, wavelength);
    return peaks;
}

AutoCalibrationResult AutoCalibrateWeightedCurve(const std::vector<double>& curve, const TMeasureParams& line,
                                                 const LineList& lamp, const ClippedChannels& clipped,
                                                 ScaleGuess guess, const ModelChoice& model)
{
    AutoCalibrationOptions options;
    options.Model = model;
    options.UseGuess = guess == ScaleGuess::EndFields;
    options.Clipped = clipped;
    options.EncodedFullScale = WeightedCurveFullScale(line.FactorR, line.FactorG, line.FactorB);
    return AutoCalibrate(curve, line, lamp, options);
}

} // namespace fm
