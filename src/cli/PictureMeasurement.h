#pragma once

#include "cli/PictureCalibration.h"
#include "measure/params/FieldTexts.h"
#include "measure/params/TMeasureParams.h"
#include "measure/photometry/ReferenceSpectrum.h"
#include "measure/profile/Series.h"
#include "measure/raster/PictureRegion.h"
#include "measure/session/MeasureSession.h"

#include <optional>
#include <string>
#include <vector>

namespace fm {

// One picture measured as the window measures it, through a session of its own: the picture as the
// session's source, its display the picture with the measurement drawn on it, the result in relative mode
// when a reference is given, with saturation marks when `saturation` is set.
struct PictureMeasurement {
    MeasureSession session;
    TMeasureParams params;
};

// How pictures are measured beyond the fields; everything off: as the plain window measures.
struct MeasureOptions {
    bool saturation = false;
    bool linearLight = false;
    std::optional<Bitmap32> dark;
    std::string darkPath;
    bool absorbance = false; // in relative mode only
    CalibrationRequest calibration;
    // The reference lamp's spectrum: relative results in linear light carry the light's spectrum.
    std::optional<ReferenceSpectrum> referenceSpectrum;
    // Whether the display gets the line drawn on the whole picture. Without, only the pixels that the
    // profile reads are decoded.
    bool overlay = true;
};

// The pixels of the pictures that the profile along the fields' line reads (everything when the fields do
// not read: the measurement then tells why).
PictureRegion MeasuredRegion(const MeasureFieldTexts& texts);

// Throws UserError when the file gives no picture, the fields overflow or the profile cannot be taken.
PictureMeasurement MeasurePicture(const std::string& fileName, const MeasureFieldTexts& texts,
                                  const Series* reference, bool saturation = false);
// Several photos of one scene averaged into one result (one file: that picture alone); the first is the
// session's source, and the one a calibration is fitted on. Throws UserError also for pictures or a dark
// picture of another size, and when the calibration cannot be fitted.
PictureMeasurement MeasurePictures(const std::vector<std::string>& fileNames, const MeasureFieldTexts& texts,
                                   const Series* reference, const MeasureOptions& options);

struct CapturedReference {
    Series reference;
    std::optional<Calibration> calibration; // the scale it was measured with
};

// The reference captured from the picture's absolute weighted curve (in linear light and less the dark
// picture when the options say so), with the floor at `limitFraction` of its peak (LimitFraction of EditLim,
// read before the picture as the reference button reads it), calibrated as the options ask.
CapturedReference CaptureReferenceFromPicture(const std::string& fileName, const MeasureFieldTexts& texts,
                                              float limitFraction, const MeasureOptions& options = {});

} // namespace fm
