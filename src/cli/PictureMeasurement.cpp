#include "cli/PictureMeasurement.h"

#include "common/UserError.h"
#include "measure/ReferenceCapture.h"
#include "picture/DecodePicture.h"

#include <QString>

namespace fm {

namespace {

void loadPicture(const std::string& fileName, MeasureSession& session)
{
    // Decoded straight into the bitmap where the decoder allows, so that a large picture is held once.
    Bitmap32 picture;
    if (!DecodePictureInto(QString::fromStdString(fileName), picture))
        throw UserError("Datei " + fileName + " enthält kein lesbares Bild.");
    session.SetSource(std::move(picture));
}

} // namespace

PictureMeasurement MeasurePicture(const std::string& fileName, const MeasureFieldTexts& texts,
                                  const Series* reference, bool saturation)
{
    PictureMeasurement measured;
    MeasureSession& session = measured.session;
    session.SetSaturationMarks(saturation);
    if (reference)
        session.SetReference(*reference);
    loadPicture(fileName, session);
    session.CleanCopy();
    measured.params = ReadMeasureParams(texts);
    session.Recalculate(measured.params, reference != nullptr);
    return measured;
}

Series CaptureReferenceFromPicture(const std::string& fileName, const FieldTexts& fields)
{
    // The floor is read before the picture is measured, as the reference button does.
    const float fraction = LimitFraction(fields.Text("EditLim"));
    PictureMeasurement measured = MeasurePicture(fileName, fields.MeasureTexts(), nullptr);
    measured.session.CaptureReference(fraction);
    return measured.session.Reference();
}

} // namespace fm
