#include "cli/PictureCalibration.h"

#include "export/ProfileCsv.h"
#include "measure/calibration/WeightedCurvePeaks.h"
#include "measure/params/GermanNumber.h"
#include "measure/profile/SampledPosition.h"

#include <algorithm>
#include <cmath>

namespace fm {

namespace {

std::string signedNumber(double value, int decimals)
{
    const std::string text = GermanNumber(value, decimals);
    return text.front() == '-' ? text : "+" + text;
}

} // namespace

std::optional<Calibration> CalibratePicture(const CalibrationRequest& request, const Bitmap32& picture,
                                            const TMeasureParams& line)
{
    if (!request.FitsOnPicture())
        return request.fitted;
    ClippedChannels clipped;
    const std::vector<double> curve = PlainWeightedCurve(picture, line, &clipped);
    if (request.lamp)
        return AutoCalibrateWeightedCurve(curve, line, *request.lamp, clipped, ScaleGuess::EndFields,
                                          request.model)
            .Fit;
    const std::vector<Peak> peaks =
        WeightedCurvePeaks(curve, line, std::nullopt, LineKind::Emission, clipped);
    std::vector<CalibrationPoint> snapped;
    for (const CalibrationPoint& given : request.points)
        snapped.push_back(SnapPoint(peaks, line, given, LineKind::Emission, kSnapRadius));
    // After snapping, whose message says where along the line a point lies.
    CheckPointsInPicture(request.points, picture.Width(), picture.Height());
    return FitCalibration(snapped, line, request.model);
}

std::vector<Peak> PicturePeaks(const Bitmap32& picture, const TMeasureParams& line,
                               const std::optional<Calibration>& calibration, LineKind kind,
                               const LineList* lamp)
{
    ClippedChannels clipped;
    const std::vector<double> curve = PlainWeightedCurve(picture, line, &clipped);
    std::vector<Peak> peaks = WeightedCurvePeaks(curve, line, calibration, kind, clipped, lamp);
    std::stable_sort(peaks.begin(), peaks.end(),
                     [](const Peak& a, const Peak& b) { return a.Wavelength < b.Wavelength; });
    return peaks;
}

std::string PeaksCsv(const std::vector<Peak>& peaks, const TMeasureParams& line)
{
    std::string csv = "wavelength,x,y,height,width,clipped\n";
    for (const Peak& peak : peaks) {
        const PicturePoint point = SampledStepPoint(line, peak.Step);
        csv += FormatCsvNumber(peak.Wavelength) + ',' + FormatCsvNumber(point.X) + ',' +
               FormatCsvNumber(point.Y) + ',' + FormatCsvNumber(peak.Height) + ',' +
               FormatCsvNumber(peak.Width) + ',' + (peak.Clipped ? '1' : '0') + '\n';
    }
    return csv;
}

std::string CalibrationReport(const std::string& name, const Calibration& calibration)
{
    std::string text = name + ": kalibriert, " + FittedModelText(calibration.Model, calibration.Degree()) +
                       ", RMS " + GermanNumber(calibration.Rms, 3) + " nm";
    // The residuals vanish where the points just suffice; each point foretold by the others does not.
    if (std::isfinite(calibration.LeaveOneOutRms))
        text +=
            ", ohne je einen Punkt vorhergesagt RMS " + GermanNumber(calibration.LeaveOneOutRms, 3) + " nm";
    text += '\n';
    for (size_t i = 0; i < calibration.Points.size(); ++i) {
        text += "  " + PointText(calibration.Points[i]);
        if (i < calibration.Residuals.size())
            text += ": Abweichung " + signedNumber(calibration.Residuals[i], 3) + " nm";
        if (i < calibration.LeaveOneOut.size() && std::isfinite(calibration.LeaveOneOut[i]))
            text += ", ohne ihn " + signedNumber(calibration.LeaveOneOut[i], 3) + " nm";
        text += '\n';
    }
    if (!calibration.Notice.empty())
        text += "  Hinweis: " + calibration.Notice + '\n';
    return text;
}

} // namespace fm
