#pragma once

#include "measure/params/TMeasureParams.h"
#include "measure/profile/Profile.h"
#include "measure/raster/Bitmap32.h"

#include <array>

namespace fm {

// Entry i = 255 * the light of the 8-bit code i after the sRGB transfer function (IEC 61966-2-1): a linear
// 0-255 scale on which 0 and 255 keep their values and a mid-grey code 128 is 55.
const std::array<float, 256>& SrgbDecodeTable();

struct LinearColor {
    float r = 0, g = 0, b = 0;
};

// The light of the bitmap at a fractional position: the pixels that SampleAt reads, each channel decoded
// through SrgbDecodeTable, interpolated with SampleAt's weights and without its rounding to bytes; 0 off the
// picture.
LinearColor LinearSampleAt(const Bitmap32& bitmap, float x, float y);

// ProfileRequest's sampling choices, for a profile that is always absolute.
struct LinearProfileRequest {
    bool saturation = false; // also mark the positions whose samples reached 255
    int threads = 0;         // 1 or 2, or 0 to let the size of the work decide
};

// The absolute profile in linear light: R, G, B and All as ComputeProfile makes them, at the same positions
// and wavelengths, with LinearSampleAt for SampleAt, so that the strip averages light rather than codes. The
// curves lie on the linear 0-255 scale. Same bounds on the work (UserError), same threads (the result does
// not depend on them) and, when asked, the same saturation marks as ComputeProfile.
MeasureResult ComputeLinearProfile(const Bitmap32& display, const TMeasureParams& params,
                                   const LinearProfileRequest& request = {});

} // namespace fm
