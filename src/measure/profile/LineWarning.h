#pragma once

#include "measure/params/TMeasureParams.h"

#include <string>

namespace fm {

// What is wrong with a measurement line that still gives rows, as the profile measures it anyway: a negative
// strip width (every value -0), a line whose strip lies wholly outside the picture (every value 0), a line
// of length 0 (every row the same point under different wavelengths). Empty when nothing is; a picture of
// size 0 has nothing to be outside of.
std::string LineWarning(const TMeasureParams& params, int pictureWidth, int pictureHeight);

// For a line that starts or ends beyond the picture (a smaller picture loaded under a line drawn on a larger
// one): how many of its positions lie off the picture, where the curves fall to 0. Empty when every position
// lies on it, when LineWarning already names the line, or without a picture.
std::string LineBeyondPictureNotice(const TMeasureParams& params, int pictureWidth, int pictureHeight);

} // namespace fm
