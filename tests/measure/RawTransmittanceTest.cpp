// Transmittance from a camera's raw photosites, through the session as window and command line measure:
// the lamp, the lamp through a filter and a dark frame rendered from physics as raw pictures, against the
// filter's true transmittance; beside it the same scene as the camera's JPEG engine encodes it, measured in
// linear light (which takes the camera's tone curve for sRGB's).
#include "RawPhotoRenderer.h"
#include "measure/raster/Mosaic.h"
#include "measure/session/MeasureSession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

using fm::Bitmap32;
using fmtest::RawPhotoRenderer;
using fmtest::SceneLight;
using fmtest::TransmittanceError;

std::string text(double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

fm::MeasureFieldTexts lineTexts(const fm::TMeasureParams& line)
{
    fm::MeasureFieldTexts texts;
    texts.XS = text(line.XS);
    texts.YS = text(line.YS);
    texts.XE = text(line.XE);
    texts.YE = text(line.YE);
    texts.LS = text(line.LS);
    texts.LE = text(line.LE);
    texts.Width = text(line.Width);
    texts.R = "0,3";
    texts.G = "0,5";
    texts.B = "0,2";
    return texts;
}

// The relative curve of the filtered photo against the lamp's, dark frame subtracted, as the session gives
// it, compared with the truth where the lamp is well lit (above 20 % of its peak).
TransmittanceError measure(const RawPhotoRenderer& renderer, const Bitmap32& lamp, const Bitmap32& filtered,
                           const Bitmap32& dark, bool linear)
{
    const fm::TMeasureParams line = renderer.Physics().Line(20);
    fm::MeasureSession session;
    session.SetLinearLight(linear);
    session.SetSource(lamp);
    session.SetDarkPicture(dark);
    fm::UpdateRequest request;
    request.texts = lineTexts(line);
    request.overlay = false;
    session.Update(request).ThrowIfFailed();
    session.CaptureReference(0.1f);
    session.SetSource(filtered);
    request.mode = fm::ValueMode::Relative;
    session.Update(request).ThrowIfFailed();
    return fmtest::TransmittanceAgainstTruth(renderer.Physics(), line, session.Result().curves.All);
}

TEST(RawTransmittanceTest, RawPhotositesFollowTheTrueTransmittanceWhereTheCamerasJpegDoesNot)
{
    const RawPhotoRenderer renderer;
    const TransmittanceError raw = measure(renderer, renderer.RawPicture(SceneLight::Lamp, 101),
                                           renderer.RawPicture(SceneLight::Filtered, 202),
                                           renderer.RawPicture(SceneLight::Off, 303), false);
    const TransmittanceError jpeg = measure(renderer, renderer.CameraPicture(SceneLight::Lamp, 101),
                                            renderer.CameraPicture(SceneLight::Filtered, 202),
                                            renderer.CameraPicture(SceneLight::Off, 303), true);
    std::printf("Transmittance error over %d well-lit positions (RMS / worst):\n", raw.points);
    std::printf("  raw photosites, dark frame:                     %.4f / %.4f\n", raw.rms, raw.worst);
    std::printf("  camera JPEG codes, linear light, dark picture:  %.4f / %.4f\n", jpeg.rms, jpeg.worst);
    EXPECT_GT(raw.points, 300);
    EXPECT_LE(raw.rms, 0.01);
    EXPECT_GE(jpeg.rms, 3 * raw.rms) << "the tone curve is not sRGB's: its linearised codes are no light";
}

// The session takes a raw picture's photosites as light: linear light need not be switched on, the
// reference follows the linear rule, and a dark picture must be raw as well.
TEST(RawTransmittanceTest, TheSessionMeasuresARawPictureAsLightAndRefusesMixedDarkPictures)
{
    const RawPhotoRenderer renderer;
    const Bitmap32 lamp = renderer.RawPicture(SceneLight::Lamp, 1);
    fm::MeasureSession session;
    EXPECT_FALSE(session.LinearInEffect());
    session.SetSource(lamp);
    EXPECT_TRUE(session.RawPicture());
    EXPECT_TRUE(session.LinearInEffect());
    EXPECT_FALSE(session.LinearLight()) << "the setting itself stays as it was";
    EXPECT_TRUE(session.PhotometricProfile());
    try {
        session.SetDarkPicture(renderer.CameraPicture(SceneLight::Off, 2));
        FAIL() << "a dark picture of codes for raw photosites";
    } catch (const fm::UserError& error) {
        EXPECT_STREQ(error.what(),
                     "Das Bild ist eine Rohdatei, das Dunkelbild nicht: beide müssen von derselben "
                     "Art sein.");
    }
    try {
        session.SetAveragedPictures({renderer.CameraPicture(SceneLight::Lamp, 3)});
        FAIL() << "codes averaged with photosites";
    } catch (const fm::UserError& error) {
        EXPECT_STREQ(error.what(), "Die gemittelten Bilder müssen von derselben Art sein: Bild 2 ist keine "
                                   "Rohdatei, Bild 1 aber schon.");
    }
    session.SetAveragedPictures({renderer.RawPicture(SceneLight::Lamp, 4)});
    fm::UpdateRequest request;
    request.texts = lineTexts(renderer.Physics().Line(10));
    const fm::SessionUpdate update = session.Update(request);
    update.ThrowIfFailed();
    ASSERT_FALSE(session.Result().Empty());
    EXPECT_GT(session.Result().curves.All.MaxYValue(), 100) << "light on the 0-255 scale";
}

} // namespace
