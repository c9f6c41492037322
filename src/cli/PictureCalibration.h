#pragma once

#include "measure/calibration/Calibration.h"
#include "measure/calibration/LineLists.h"
#include "measure/calibration/Peaks.h"
#include "measure/params/TMeasureParams.h"
#include "measure/raster/Bitmap32.h"

#include <optional>
#include <string>
#include <vector>

namespace fm {

// How a picture gets its wavelength scale: from points given near known lines (snapped to the picture's
// peaks), by recognising a lamp's lines, or as a scale fitted before (from the configuration or on the
// reference picture). None of them: the end fields' linear scale.
struct CalibrationRequest {
    std::vector<CalibrationPoint> points;
    const LineList* lamp = nullptr;
    std::optional<Calibration> fitted;
    ModelChoice model; // of the scale through the points or the lamp's lines

    bool FitsOnPicture() const { return !points.empty() || lamp; }
};

// The scale the request asks for, fitted where it has to be on the picture's light along `line`. Throws
// UserError (German) when the picture cannot be calibrated: a point without a line near it, a lamp's pattern
// not found, a fit that does not rise or fall steadily.
std::optional<Calibration> CalibratePicture(const CalibrationRequest& request, const Bitmap32& picture,
                                            const TMeasureParams& line);

// The peaks (dips, for an absorption lamp) of the picture's own weighted curve along `line`, whatever is
// measured against it: the absolute curve of the plain picture, sought in linear light. Their wavelengths
// follow `calibration`, or the end fields without one. With the lamp the calibration was made on, its lines
// beside bands are reported at their own places, as the calibration took them.
std::vector<Peak> PicturePeaks(const Bitmap32& picture, const TMeasureParams& line,
                               const std::optional<Calibration>& calibration, LineKind kind,
                               const LineList* lamp = nullptr);

// The peaks as CSV with "\n" line ends, "wavelength,x,y,height,width,clipped" (x, y the picture point whose
// light the peak shows, width the FWHM in nm, clipped 1 for a line placed by its plateau), ordered by
// wavelength.
std::string PeaksCsv(const std::vector<Peak>& peaks, const TMeasureParams& line);

// What a fit is, for the error output: "<name>: kalibriert, physikalisches Modell, RMS 0,041 nm" (or
// "Grad 3" for a polynomial), then a line per point with its residual.
std::string CalibrationReport(const std::string& name, const Calibration& calibration);

} // namespace fm
