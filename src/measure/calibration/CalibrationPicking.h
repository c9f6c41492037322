#pragma once

#include "measure/calibration/Calibration.h"
#include "measure/calibration/LineLists.h"
#include "measure/calibration/Peaks.h"
#include "measure/params/TMeasureParams.h"
#include "measure/raster/Bitmap32.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fm {

// A wavelength as a user types it: decimal comma or point, an optional "nm" and anything after it; none for
// text that is no positive finite number.
std::optional<double> TypedWavelength(std::string_view text);

// A calibration made by hand: the peaks (or dips) found along the line, the points taken from them with the
// wavelengths of known lines, and the fit through the points. The calibration dialog shows it.
class CalibrationPicking {
public:
    // A line is offered for a peak this close to where the points (or the scale) put it, in nm.
    static constexpr double kOfferWithin = 3;

    // Finds the peaks along `line` in the plain picture: dips for an absorption lamp; their wavelengths
    // through `active`, or the end fields without one.
    void FindPeaks(const Bitmap32& picture, const TMeasureParams& line,
                   const std::optional<Calibration>& active, const LineList& lamp);

    // The lamp's line to offer for a peak: the one nearest to where the fit puts the peak (the scale without
    // a fit), when it lies within kOfferWithin; none otherwise, so that a rough scale never suggests a wrong
    // line.
    std::optional<size_t> OfferedLine(size_t peak, const TMeasureParams& line, const LineList& lamp) const;
    // The found peak nearest to a wavelength (a click on the chart); none without peaks.
    std::optional<size_t> PeakNear(double wavelength) const;

    // Takes peak `peak` as a point of wavelength `wavelength` and fits. Throws UserError without that peak.
    void Take(size_t peak, double wavelength, const TMeasureParams& line);
    void Remove(size_t point, const TMeasureParams& line);
    void RemoveAll();
    // Starts from these points (those of the calibration in use) and fits.
    void SetPoints(std::vector<CalibrationPoint> points, const TMeasureParams& line);
    // Fits the points again with the model chosen (automatically the physical one unless a polynomial
    // foretells them better).
    void SetModel(const ModelChoice& model, const TMeasureParams& line);
    const ModelChoice& Model() const { return m_model; }
    // The models a user may choose, in the order they are offered: automatic, physical, polynomials of
    // degree 1 to 3.
    static const std::vector<ModelChoice>& ModelChoices();
    // Recognises the lamp's lines among the peaks and takes the precise ones as the points. Under an active
    // calibration its ends are the scale's guess; a guess that misses falls back to any scale.
    void AutoCalibrate(const TMeasureParams& line, const LineList& lamp,
                       const std::optional<Calibration>& active);

    const std::vector<Peak>& Peaks() const { return m_peaks; }
    const std::vector<CalibrationPoint>& Points() const { return m_points; }
    // The fit through two points or more, unless they could not be fitted (FitError says why).
    const std::optional<Calibration>& Fit() const { return m_fit; }
    const std::string& FitError() const { return m_fitError; }
    bool HasCurve() const { return !m_curve.empty(); }

private:
    void refit(const TMeasureParams& line);

    std::vector<double> m_curve;
    // The channels along the line: where they clipped, and which carries each line (for AutoCalibrate).
    ClippedChannels m_channels;
    std::vector<Peak> m_peaks;
    std::vector<CalibrationPoint> m_points;
    ModelChoice m_model;
    std::optional<Calibration> m_fit;
    std::string m_fitError;
};

} // namespace fm
