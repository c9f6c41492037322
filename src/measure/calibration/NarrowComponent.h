#pragma once

#include "measure/calibration/Calibration.h"
#include "measure/calibration/LineLists.h"
#include "measure/calibration/Peaks.h"

#include <array>
#include <optional>
#include <vector>

namespace fm {

// A narrow line's own place inside a broader peak it merged with.
struct NarrowComponent {
    double Step = 0;  // fractional profile step
    double Width = 0; // full width at half prominence, steps, in linear light
};

// Where a narrow line sits inside a merged peak of the weighted curve at `step`, `width` steps wide (FWHM):
// mercury's 546 nm line on terbium's band, whose green flattens into one top. A line far narrower than a band
// of like power stands far higher; overexposed, it still lights the channels that see its colour weakly,
// where the band hardly shows. The channel that carries the peak is left out; of the others, the one whose
// peak inside the merged one stands out most places the line, when that peak is narrower than the merged
// one and lies beyond its top on the side away from the band (`away`: +1 toward higher steps, -1 toward
// lower ones), where the band did not pull it, or at that top as narrow as the photo's sharp lines
// (`sharpWidth` steps, 0 when unknown). `channels` are the strip's mean codes per step (red, green, blue,
// sRGB-encoded); none when no such peak shows.
std::optional<NarrowComponent> FindNarrowComponent(const std::array<std::vector<double>, 3>& channels,
                                                   double step, double width, int away, double sharpWidth);

// The own place of a list line beside a band (KnownLine::Band) in the merged peak at `step`, `width` steps
// wide (the photo's sharp lines `sharpWidth`): its narrow component (away from the band's side), where it
// lies within the merged peak at the place `wavelength` puts the line; none otherwise.
std::optional<NarrowComponent> LineBesideBand(const std::array<std::vector<double>, 3>& channels, double step,
                                              double width, double sharpWidth, const KnownLine& line,
                                              const StepWavelength& wavelength);

// Moves the peak that holds each calibration point of such a line of the lamp (the automatic calibration's,
// at the line's own peak) to that point, where the point lies within half the peak's width: the merged peak
// is reported where the calibration took the line. Its width and height stay the merged peak's.
void PlaceLinesBesideBands(std::vector<Peak>& peaks, const LineList& lamp,
                           const std::vector<CalibrationPoint>& points, const TMeasureParams& line,
                           const StepWavelength& wavelength);

} // namespace fm
