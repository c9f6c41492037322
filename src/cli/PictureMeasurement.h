#pragma once

#include "measure/Bitmap32.h"
#include "measure/Profile.h"
#include "measure/Series.h"
#include "measure/TMeasureParams.h"

#include <string>

namespace fm {

// One picture measured as the window measures it: the display bitmap (a clean copy of the picture, the
// overlay not yet drawn), the parameters read from the fields, the profile and, when asked for, its
// saturation marks.
struct PictureMeasurement {
    Bitmap32 display;
    TMeasureParams params;
    ProfileSeries profile;
    SaturationMarks saturation;
};

// Decodes the picture and takes its profile, in relative mode when a reference is given, with saturation
// marks when `saturation` is set. Throws UserError when the file gives no picture, the fields overflow or the
// profile cannot be taken.
PictureMeasurement MeasurePicture(const std::string& fileName, const MeasureFieldTexts& texts,
                                  const Series* reference, bool saturation = false);

// The reference captured from the picture's absolute weighted curve, with the floor at `limitFraction` of its
// peak (LimitFraction of EditLim, read before the picture as the reference button reads it).
Series CaptureReferenceFromPicture(const std::string& fileName, const MeasureFieldTexts& texts,
                                   float limitFraction);

} // namespace fm
