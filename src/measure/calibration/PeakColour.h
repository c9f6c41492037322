#pragma once

#include "measure/calibration/Peaks.h"

#include <array>
#include <vector>

namespace fm {

// Which of a colour camera's channels carry a line: the channel with the most light of the peak above its
// surroundings, in linear light. Cameras differ in their responses, but each sees blue below 490 nm, green
// from 500 to 570 nm and red above 600 nm strongest.
enum class PeakColour { Unknown, Red, Green, Blue };

// The colour of each peak from the channels' curves (the strip's mean codes, sRGB-encoded, one value per
// step as the curve the peaks were found on); Unknown for all when the curves are missing.
std::vector<PeakColour> PeakColours(const std::vector<Peak>& peaks,
                                    const std::array<std::vector<double>, 3>& channels, size_t steps);

// Whether a camera can show light of this wavelength (nm) strongest in `colour`; true when it is unknown.
bool ColourFits(PeakColour colour, double wavelength);

} // namespace fm
