#include "settings/IniCalibrationFit.h"

namespace fm {

Calibration FitStoredCalibration(const CalibrationSettings& settings)
{
    TMeasureParams line;
    line.XS = static_cast<float>(settings.lineXS);
    line.YS = static_cast<float>(settings.lineYS);
    line.XE = static_cast<float>(settings.lineXE);
    line.YE = static_cast<float>(settings.lineYE);
    std::vector<CalibrationPoint> points;
    for (const StoredCalibrationPoint& point : settings.points)
        points.push_back({point.x, point.y, point.wavelength});
    return FitCalibration(points, line, settings.model);
}

CalibrationSettings StoredCalibration(const Calibration& calibration, bool peakLabels)
{
    CalibrationSettings settings;
    settings.active = true;
    settings.lineXS = calibration.LineXS;
    settings.lineYS = calibration.LineYS;
    settings.lineXE = calibration.LineXE;
    settings.lineYE = calibration.LineYE;
    for (const CalibrationPoint& point : calibration.Points)
        settings.points.push_back({point.X, point.Y, point.Wavelength});
    settings.model = calibration.Chosen;
    settings.peakLabels = peakLabels;
    return settings;
}

} // namespace fm
