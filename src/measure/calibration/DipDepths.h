#pragma once

#include "measure/calibration/Peaks.h"

#include <array>
#include <vector>

namespace fm {

// The light of a photo's colour channels summed in linear light, per step (the channels' curves as
// ClippedChannels holds them: the strip's mean codes, sRGB-encoded). A dip takes the same share of every
// channel's light, so it shows in the sum as deep as the light it takes, whatever weights the weighted curve
// gives the channels (the sun's G line lies in blue, which a luminance weighting almost leaves out). Empty
// when a channel's curve is missing or of another length.
std::vector<double> ChannelLight(const std::array<std::vector<double>, 3>& channels, size_t steps);

// What ranks each dip of a curve: the share of the continuum it takes (in linear light; `encodedFullScale` as
// PeakOptions::EncodedFullScale), less where the continuum is so dim that noise digs dips as deep.
std::vector<double> DipDepths(const std::vector<double>& curve, const std::vector<Peak>& dips,
                              double encodedFullScale);

} // namespace fm
