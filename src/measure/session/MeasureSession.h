#pragma once

#include "measure/calibration/Calibration.h"
#include "measure/params/TMeasureParams.h"
#include "measure/photometry/ReferenceSpectrum.h"
#include "measure/profile/MeasureResult.h"
#include "measure/profile/Series.h"
#include "measure/raster/Bitmap32.h"
#include "measure/raster/Damage.h"
#include "measure/raster/Overlay.h"

#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace fm {

// What an update has to redo: only the overlay (the line moved while the curves stay), or the profile too.
enum class UpdateScope { Overlay, Profile };
// Absolute camera values, or percent of the captured reference.
enum class ValueMode { Absolute, Relative };
// Which curves the value axis is fitted to.
enum class AxisRule { WeightedCurve, AllCurves };

struct UpdateRequest {
    MeasureFieldTexts texts;
    UpdateScope scope = UpdateScope::Profile;
    ValueMode mode = ValueMode::Absolute;
    AxisRule axis = AxisRule::WeightedCurve;
    // Whether the line is drawn into the display. Off where nobody looks at the display: drawing copies the
    // picture, all of it even where only a strip was decoded.
    bool overlay = true;
};

// What one update changed and what a front end shows of it. Steps that an error ended leave their fields
// unset; `damage` covers every pixel the steps before the error touched.
struct SessionUpdate {
    Damage damage;
    std::optional<TMeasureParams> params; // the fields as read
    bool recalculated = false;            // Result() is new
    std::string notice;                   // what the chart says about the result; empty: nothing
    std::optional<double> axisMaximum;    // under the request's axis rule
    std::optional<TickPositions> ticks;   // of a calibrated scale, where the overlay drew them
    std::exception_ptr error;             // what ended the steps early

    // Throws the error that ended the steps, if any.
    void ThrowIfFailed() const
    {
        if (error)
            std::rethrow_exception(error);
    }
};

// Shown over the chart when relative values have no reference to divide by.
inline constexpr const char* kNoReferenceNotice = "Keine Referenz festgelegt";
// "Referenz ohne Licht an 12 von 400 Stellen: dort kein Wert" for a relative result with such positions
// ("Referenz unter dem Limit an ..." in linear light, where the limit takes the faint ones); empty for none.
std::string NoLightNotice(const MeasureResult& result);

// One measurement session: the picture (source), the display bitmap (a clean copy of the picture with the
// overlay drawn on it), the reference and the last result. The window, its helpers and the command line
// measure through it. It keeps no copy of the field texts: every update reads the texts it is handed.
//
// Update runs the steps in their order: clean copy, fields, profile (for UpdateScope::Profile), axis maximum,
// overlay. Each may fail with a UserError that ends the update there; the update reports what the steps
// before it changed, so that a front end still shows it, and then the error.
class MeasureSession {
public:
    MeasureSession();

    const Bitmap32& Source() const { return m_source; }
    const Bitmap32& Display() const { return m_display; }
    const MeasureResult& Result() const { return m_result; }
    const Series& Reference() const { return m_reference; }

    // The size the display takes at every clean copy: the picture's size once one is loaded.
    void SetSourceSize(int width, int height);
    int SourceWidth() const { return m_sourceWidth; }
    int SourceHeight() const { return m_sourceHeight; }
    // A new picture; its size becomes the display's. Photos averaged with the last one are dropped.
    void SetSource(Bitmap32 picture);

    // Whether profiles mark the positions whose samples reached 255.
    void SetSaturationMarks(bool marks) { m_saturationMarks = marks; }

    // Photometry, each part off until switched on; all off, the profile is the plain one bit for bit.
    // Linear light: pixels decoded from sRGB before sampling.
    void SetLinearLight(bool on) { m_linearLight = on; }
    bool LinearLight() const { return m_linearLight; }
    // A picture taken with the light off, subtracted along the line, and the file it came from (empty: made
    // in memory). Once a picture is loaded, a dark picture of another size is refused with a UserError and
    // the one in use stays; one set before the picture is checked at every profile.
    void SetDarkPicture(Bitmap32 dark, std::string path = {});
    void ClearDarkPicture();
    const std::optional<Bitmap32>& DarkPicture() const { return m_dark; }
    const std::string& DarkPicturePath() const { return m_darkPath; }
    // A dark picture that does not fit the loaded picture (another size, or a raw file for a picture that is
    // none or the other way round) switched off: the notice says so; empty when it fits or there is none. For
    // front ends that go on measuring without it.
    std::string DropDarkPictureOfOtherSize();
    // Relative results also carry their absorbance.
    void SetAbsorbance(bool on) { m_absorbance = on; }
    bool Absorbance() const { return m_absorbance; }
    // Further photos of the picture's scene, averaged with it as curves; none: the picture alone. Once a
    // picture is loaded, photos of another size are refused with a UserError. A new picture ends the
    // averaging: the photos belong to another scene.
    void SetAveragedPictures(std::vector<Bitmap32> pictures);
    const std::vector<Bitmap32>& AveragedPictures() const { return m_averaged; }
    // The spectrum of the lamp the reference was photographed in: with linear light, relative results then
    // carry the light's relative spectral power. None: no spectrum, everything else as without.
    void SetReferenceSpectrum(std::optional<ReferenceSpectrum> lamp) { m_lamp = std::move(lamp); }
    const std::optional<ReferenceSpectrum>& GetReferenceSpectrum() const { return m_lamp; }
    // Whether the picture is a camera raw file's: the profile then reads its photosites
    // (Bitmap32::RawMosaic), which are light, as if linear light were on.
    bool RawPicture() const { return m_source.RawMosaic() != nullptr; }
    // Whether the curves are light: linear light on, or a raw picture.
    bool LinearInEffect() const { return m_linearLight || RawPicture(); }
    // Whether the profile goes beyond the plain one (linear light, dark picture, averaging or a raw picture).
    // Not before a picture is loaded: the empty display has nothing to decode, subtract from or average with.
    bool PhotometricProfile() const
    {
        return m_source.Width() > 0 && (m_linearLight || m_dark || !m_averaged.empty() || RawPicture());
    }

    // A wavelength scale fitted on known lines, in picture coordinates: every wavelength the session gives
    // (curves, reference, ticks) follows it. None: the end fields' linear scale, exactly as without.
    void SetCalibration(std::optional<Calibration> calibration) { m_calibration = std::move(calibration); }
    const std::optional<Calibration>& ActiveCalibration() const { return m_calibration; }
    // Where the overlay's wavelength ticks cross the line; none for the end fields' scale.
    std::optional<TickPositions> Ticks(const TMeasureParams& params) const;

    // The display as a clean copy of the picture: only the pixels the overlays changed since the last clean
    // copy go back, unless the picture or the size changed since.
    Damage CleanCopy();
    // The profile along the line, in relative mode against the reference; replaces the result.
    const MeasureResult& Recalculate(const TMeasureParams& params, ValueMode mode);
    // The value-axis maximum for the result's weighted curve, or for every curve. With a dark picture
    // subtracted a curve may lie below 0 everywhere (a photo darker than its dark picture); the axis then
    // starts empty at 0.
    double AxisMaximum(AxisRule rule = AxisRule::WeightedCurve) const;
    // Measurement line, strip outline and wavelength ticks into the display.
    Damage DrawOverlay(const TMeasureParams& params);

    // All steps in their order; never throws: an error that ends them is in the update it returns.
    SessionUpdate Update(const UpdateRequest& request);

    // The next clean copy copies everything, as after a new picture.
    void InvalidateDisplay() { m_displayClean = false; }

    void ClearReference() { m_reference.Clear(); }
    void SetReference(Series reference) { m_reference = std::move(reference); }
    // The result's weighted curve as reference, raised to at least `limitFraction` of its peak. In linear
    // light the limit is that share of the peak's camera code (LinearReferenceFloor), and positions below it
    // have no reference (NaN) rather than the floor.
    void CaptureReference(float limitFraction);

private:
    Bitmap32 m_source;
    Bitmap32 m_display;
    int m_sourceWidth = 0;
    int m_sourceHeight = 0;
    // The display holds a clean copy of the source at its size, changed since only by m_overlay.
    bool m_displayClean = false;
    Damage m_overlay;
    bool m_saturationMarks = false;
    MeasureResult m_result;
    Series m_reference;
    bool m_linearLight = false;
    bool m_absorbance = false;
    std::optional<Bitmap32> m_dark;
    std::string m_darkPath;
    std::vector<Bitmap32> m_averaged;
    std::optional<Calibration> m_calibration;
    std::optional<ReferenceSpectrum> m_lamp;
    // The weighted curve's full scale under the fields of the last profile.
    double m_fullScale = 0;
};

} // namespace fm
