#include "cli/PictureMeasurement.h"

#include "common/UserError.h"
#include "loading/PictureFiles.h"
#include "measure/profile/ReferenceCapture.h"
#include "measure/profile/StripRegion.h"

namespace fm {

PictureMeasurement MeasurePicture(const std::string& fileName, const MeasureFieldTexts& texts,
                                  const Series* reference, bool saturation)
{
    MeasureOptions options;
    options.saturation = saturation;
    return MeasurePictures({fileName}, texts, reference, options);
}

PictureRegion MeasuredRegion(const MeasureFieldTexts& texts)
{
    try {
        return StripRegion(ReadMeasureParams(texts));
    } catch (const UserError&) {
        return PictureRegion::Everything();
    }
}

PictureMeasurement MeasurePictures(const std::vector<std::string>& fileNames, const MeasureFieldTexts& texts,
                                   const Series* reference, const MeasureOptions& options)
{
    PictureMeasurement measured;
    MeasureSession& session = measured.session;
    session.SetSaturationMarks(options.saturation);
    session.SetLinearLight(options.linearLight);
    if (options.dark)
        session.SetDarkPicture(*options.dark, options.darkPath);
    session.SetAbsorbance(options.absorbance);
    session.SetReferenceSpectrum(options.referenceSpectrum);
    if (reference)
        session.SetReference(*reference);
    // The overlay needs the whole first photo; the others give only their strip, whatever is written, so that
    // a long series held for averaging takes a strip's memory per photo.
    const PictureRegion strip = MeasuredRegion(texts);
    session.SetSource(LoadPictureFile(fileNames.front(), PictureRole::Picture,
                                      options.overlay ? PictureRegion::Everything() : strip));
    std::vector<Bitmap32> averaged;
    for (size_t i = 1; i < fileNames.size(); ++i)
        averaged.push_back(LoadPictureFile(fileNames[i], PictureRole::Picture, strip));
    session.SetAveragedPictures(std::move(averaged));
    measured.params = ReadMeasureParams(texts);
    session.SetCalibration(CalibratePicture(options.calibration, session.Source(), measured.params));
    UpdateRequest update{texts, UpdateScope::Profile, reference ? ValueMode::Relative : ValueMode::Absolute};
    update.overlay = options.overlay;
    session.Update(update).ThrowIfFailed();
    return measured;
}

CapturedReference CaptureReferenceFromPicture(const std::string& fileName, const MeasureFieldTexts& texts,
                                              float limitFraction, const MeasureOptions& options)
{
    MeasureOptions absolute;
    absolute.linearLight = options.linearLight;
    absolute.dark = options.dark;
    absolute.darkPath = options.darkPath;
    absolute.calibration = options.calibration;
    absolute.overlay = false; // nobody sees the reference's overlay
    PictureMeasurement measured = MeasurePictures({fileName}, texts, nullptr, absolute);
    measured.session.CaptureReference(limitFraction);
    return {measured.session.Reference(), measured.session.ActiveCalibration()};
}

} // namespace fm
