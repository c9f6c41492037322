#pragma once

#include "measure/FieldTexts.h"
#include "measure/MeasureSession.h"
#include "measure/Series.h"
#include "measure/TMeasureParams.h"

#include <string>

namespace fm {

// One picture measured as the window measures it, through a session of its own: the picture as the
// session's source, its display a clean copy (the overlay not yet drawn), the result in relative mode when a
// reference is given, with saturation marks when `saturation` is set.
struct PictureMeasurement {
    MeasureSession session;
    TMeasureParams params;
};

// Throws UserError when the file gives no picture, the fields overflow or the profile cannot be taken.
PictureMeasurement MeasurePicture(const std::string& fileName, const MeasureFieldTexts& texts,
                                  const Series* reference, bool saturation = false);

// The reference captured from the picture's absolute weighted curve, with the floor from EditLim.
Series CaptureReferenceFromPicture(const std::string& fileName, const FieldTexts& fields);

} // namespace fm
