#include "cli/PictureMeasurement.h"

#include "common/UserError.h"
#include "measure/ReferenceCapture.h"
#include "picture/DecodePicture.h"

#include <QImage>
#include <QString>

namespace fm {

namespace {

void loadPicture(const std::string& fileName, Bitmap32& display)
{
    // Decoded straight into the bitmap where the decoder allows, so that a large picture is held once.
    if (!DecodePictureInto(QString::fromStdString(fileName), display))
        throw UserError("Datei " + fileName + " enthält kein lesbares Bild.");
}

} // namespace

PictureMeasurement MeasurePicture(const std::string& fileName, const MeasureFieldTexts& texts,
                                  const Series* reference, bool saturation)
{
    PictureMeasurement result;
    loadPicture(fileName, result.display);
    result.params = ReadMeasureParams(texts);
    const Series noReference;
    ComputeProfile(result.display, result.params, reference != nullptr, reference ? *reference : noReference,
                   result.profile, 0, saturation ? &result.saturation : nullptr);
    return result;
}

Series CaptureReferenceFromPicture(const std::string& fileName, const MeasureFieldTexts& texts,
                                   float limitFraction)
{
    const PictureMeasurement measured = MeasurePicture(fileName, texts, nullptr);
    const float peak = ReferencePeak(measured.profile.All);
    Series reference;
    CaptureReference(measured.profile.All, ReferenceFloor(peak, limitFraction), reference);
    return reference;
}

} // namespace fm
