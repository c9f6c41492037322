#pragma once

#include "measure/calibration/AutoCalibration.h"
#include "measure/calibration/Calibration.h"
#include "measure/calibration/LineLists.h"
#include "measure/calibration/Peaks.h"
#include "measure/params/TMeasureParams.h"
#include "measure/raster/Bitmap32.h"

#include <optional>
#include <vector>

namespace fm {

// The weighted curve of the plain picture along the line: lines keep their shape there whatever the options
// of the measurement (a relative curve has none). What calibrating looks for lines in.
// With `clipped`, also the channels that reached 255 at each step, where lines are placed by their plateaus.
std::vector<double> PlainWeightedCurve(const Bitmap32& picture, const TMeasureParams& line,
                                       ClippedChannels* clipped = nullptr);

// The peaks (dips, for absorption lines) of such a curve, sought in linear light (the photo's sRGB encoding
// at the line's colour weights), ordered by step; their wavelengths through the calibration, or the end
// fields without one. Peaks of clipped lines sit in the middle of their plateaus (PlaceClippedPeaks) when
// `clipped` is given. With a calibration and the lamp it was made on, the peaks that hold the lamp's lines
// beside bands sit where the calibration's points put those lines (PlaceLinesBesideBands).
std::vector<Peak> WeightedCurvePeaks(const std::vector<double>& curve, const TMeasureParams& line,
                                     const std::optional<Calibration>& calibration, LineKind kind,
                                     const ClippedChannels& clipped = {}, const LineList* lamp = nullptr);

// What the automatic calibration starts from: the end fields as a rough guess of the scale, or no guess
// (any scale that puts the lines within the extreme wavelengths).
enum class ScaleGuess { EndFields, None };

// The automatic calibration on such a curve, its end fields the rough guess unless told otherwise, its lines
// sought in linear light as WeightedCurvePeaks seeks them, the scale of the model chosen.
AutoCalibrationResult AutoCalibrateWeightedCurve(const std::vector<double>& curve, const TMeasureParams& line,
                                                 const LineList& lamp, const ClippedChannels& clipped = {},
                                                 ScaleGuess guess = ScaleGuess::EndFields,
                                                 const ModelChoice& model = {});

} // namespace fm
