#pragma once

#include "measure/calibration/CalibrationModel.h"
#include "settings/IniFile.h"

#include <string>
#include <vector>

namespace fm {

// One fitted point as stored: where in the picture (pixels) and which wavelength (nm).
struct StoredCalibrationPoint {
    double x = 0, y = 0, wavelength = 0;
    bool operator==(const StoredCalibrationPoint&) const = default;
};

// The wavelength calibration as stored in its own INI section, beside the form's: the measurement line it
// was made on (its direction is the scale's axis) and the points fitted on, so that loading fits the same
// scale again. Switched off, the points stay for the next time.
struct CalibrationSettings {
    bool active = false;
    double lineXS = 0, lineYS = 0, lineXE = 0, lineYE = 0;
    std::vector<StoredCalibrationPoint> points;
    // The scale fitted through the points; sections written before there was a choice hold polynomials.
    ModelChoice model = kStoredPolynomial;
    bool peakLabels = false; // wavelengths of the found peaks written on the chart

    bool operator==(const CalibrationSettings&) const = default;
};

inline constexpr const char* kCalibrationSection = "Kalibrierung";

// The section's values. A missing section leaves the calibration off. A section that cannot be understood
// (a point or the line not three or four numbers, a count beyond the points stored) throws UserError naming
// the key, so that the caller can say why the calibration is off.
CalibrationSettings ReadCalibrationSettings(const IniFile& ini);

// Writes the section (not flushed). With the calibration off, no points, no labels and no such section in
// the file, writes nothing, so that a file that never had a calibration stays as it was.
void WriteCalibrationSettings(IniFile& ini, const CalibrationSettings& settings);

} // namespace fm
