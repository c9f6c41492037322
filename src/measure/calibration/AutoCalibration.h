#pragma once

#include "measure/calibration/Calibration.h"
#include "measure/calibration/LineLists.h"
#include "measure/calibration/Peaks.h"

#include <string>
#include <vector>

namespace fm {

// A line of the lamp's list and the peak (or dip) it was recognised in.
struct IdentifiedLine {
    KnownLine Line;
    Peak Found;        // Step on the profile; Wavelength through the calibration made
    bool Used = false; // fitted on; false for pattern-only lines, blends and outliers
};

struct AutoCalibrationResult {
    Calibration Fit;                   // on the axis of the line measured
    std::vector<IdentifiedLine> Lines; // every line recognised, ordered by wavelength
    // German, empty when the lines pin the scale: a blend fitted on, or only two lines (a linear scale).
    std::string Notice;
};

struct AutoCalibrationOptions {
    // Take the end fields (LS, LE) as a rough guess of the scale, a linear one good to GuessTolerance nm
    // along the line (end fields off by 15 nm, and the bend of a real scale); otherwise any scale is
    // considered that puts the peaks between ExtremeLow and ExtremeHigh nm.
    bool UseGuess = true;
    double GuessTolerance = 40;
    double ExtremeLow = 250, ExtremeHigh = 1200;
    double EncodedFullScale = 0; // as PeakOptions: the curve's full scale when it is sRGB-encoded, else 0
    // Channels that reached 255 per step of the curve (empty: unknown); clipped lines are placed by their
    // plateaus. The channels' curves also tell which channel carries each peak (none: any colour).
    ClippedChannels Clipped;
    // The scale fitted through the lines recognised; a polynomial takes no higher degree than they check.
    ModelChoice Model;
};

// Recognises the lamp's lines among the peaks (dips, for an absorption list) of the weighted curve measured
// along `line`, then fits a calibration on the precise ones among them. Pairs of strong peaks taken for
// pairs of the lamp's lines anchor the physical model of grating and lens, whose prior puts the other lines;
// the hypothesis that explains the most peaks, of fitting width and colour (with the channels' curves in
// `options.Clipped`), wins. Lines too close to another list line to be told apart from it at the photo's
// resolution, and peaks broader than the others, are recognised but not fitted on; such a blend checks the
// scale loosely. Throws UserError (German) naming the lamp when its pattern is not found or two
// identifications fit almost equally well.
AutoCalibrationResult AutoCalibrate(const std::vector<double>& curve, const TMeasureParams& line,
                                    const LineList& lamp, const AutoCalibrationOptions& options = {});

} // namespace fm
