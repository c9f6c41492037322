#pragma once

#include "measure/calibration/CalibrationModel.h"
#include "measure/calibration/DispersionModel.h"
#include "measure/calibration/LineLists.h"
#include "measure/calibration/Peaks.h"
#include "measure/params/TMeasureParams.h"
#include "measure/profile/SampledPosition.h"

#include <limits>
#include <string>
#include <vector>

namespace fm {

// Points (lines) closer together than this fraction of their span pin one place of a scale, not its shape:
// a polynomial of higher degree through them would swing between the places (mercury's yellow pair).
inline constexpr double kSamePlace = 0.05;

// How far along the line a point given near a line may lie from the peak it takes, pixels.
inline constexpr double kSnapRadius = 5;

// A picture point (pixels) that shows light of a known wavelength (nm).
struct CalibrationPoint {
    double X = 0, Y = 0;
    double Wavelength = 0;
};

// A wavelength scale in picture coordinates. A picture point is projected onto the axis (the direction of
// the measurement line the calibration was made on), giving u in pixels from the origin, and mapped through
// the physical model of grating and lens or a polynomial in t = (u - Center) / Scale, which keeps the
// least-squares problem well conditioned. The scale therefore stays right for any line drawn along the same
// band, in any photo of the same setup.
struct Calibration {
    double OriginX = 0, OriginY = 0;
    double DirectionX = 1, DirectionY = 0;                // unit vector
    float LineXS = 0, LineYS = 0, LineXE = 0, LineYE = 0; // the line it was fitted on
    double Center = 0, Scale = 1;
    std::vector<double> Coefficients; // of t^0, t^1, ...; the degree is min(points - 1, 3); none if physical
    CalibrationModel Model = CalibrationModel::Polynomial; // fitted: Physical or Polynomial
    DispersionModel Dispersion;                            // the physical model's, in t
    ModelChoice Chosen = kStoredPolynomial;                // asked for, kept to fit the points again

    std::vector<CalibrationPoint> Points;
    std::vector<double> Residuals; // nm, fitted minus given, per point
    double Rms = 0;                // nm, of the residuals
    // nm, per point: the scale fitted on the other points there, minus the given wavelength; NaN where the
    // others cannot pin the scale. Unlike the residuals, this does not vanish where the points just suffice,
    // so a wrong point or a scale that guesses between its points shows.
    std::vector<double> LeaveOneOut;
    double LeaveOneOutRms = std::numeric_limits<double>::quiet_NaN(); // nm, over the finite ones
    // German, from the automatic calibration where its lines pin the scale less than usual; else empty.
    std::string Notice;

    int Degree() const { return static_cast<int>(Coefficients.size()) - 1; }
};

// Position of a picture point along the calibration's axis, pixels from its origin.
double AxisPosition(const Calibration& calibration, double x, double y);

// The calibrated wavelength of a picture point.
double CalibratedWavelength(const Calibration& calibration, double x, double y);

// Fits a scale through the points on the axis of `line` (origin its start point). Throws UserError (German)
// naming the point for fewer than two points, a point that is not a number or lies beyond any picture, a
// wavelength outside 200-1100 nm, a line without length, two points at one position along the line, two
// different wavelengths at one point, one wavelength at two points, and a fit that does not rise or fall
// steadily over the line and the points. The degree is one less than the places the points pin down (a
// point within 5 % of their span of the first point of a place belongs to it), at most 3 and no more than
// `maxDegree`; the points of a place share one point's weight.
Calibration FitCalibration(const std::vector<CalibrationPoint>& points, const TMeasureParams& line,
                           int maxDegree = 3);
// The same checks, the scale of the kind chosen: a polynomial as above, the physical model (DispersionModel;
// its lens axis in the middle of `line`), or automatically the physical model through three places or more
// unless the polynomial foretells the points better (leave-one-out, from five places), or only the
// polynomial rises steadily; a straight line through two places.
Calibration FitCalibration(const std::vector<CalibrationPoint>& points, const TMeasureParams& line,
                           const ModelChoice& choice);

// Throws UserError naming the first point that lies outside a picture of this size (pixels).
void CheckPointsInPicture(const std::vector<CalibrationPoint>& points, int width, int height);

// Whether `line` runs along the calibration's axis (within 60°), so that the scale applies to it; false for
// a line without length.
bool RunsAlong(const Calibration& calibration, const TMeasureParams& line);

// The wavelength of every profile step of `line` (StepCount + 1 values, each at the point the step's
// samples show, SampledStepPoint). Throws UserError when the line runs across the calibration's axis or the
// scale does not rise or fall steadily along the line.
std::vector<double> CalibratedStepWavelengths(const Calibration& calibration, const TMeasureParams& line);

// Fractional step to wavelength: linear between the end fields, or through a calibration at the point the
// step's samples show.
StepWavelength LinearStepWavelength(const TMeasureParams& line);
StepWavelength CalibratedStepWavelength(const Calibration& calibration, const TMeasureParams& line);

// Moves a point given near a line of the lamp to one of `peaks` (found on the profile of `line`, maxima of
// emission lines or minima of absorption lines as `kind` says) within `radius` pixels along the line, and
// there to the point that peak's light comes from (SampledStepPoint). The nearest peak, unless `lamp` lists
// as many lines around the given wavelength as there are peaks around the point (the rough scale of the end
// fields decides which lines lie that close): then the peak of the same rank, so that a point slightly off
// towards a neighbouring line still takes its own. Throws UserError naming the point when it lies beyond the
// line's ends or beside its strip, when no peak is that close, and when the peak also holds another line of
// `lamp` that has no peak of its own (a blend, whose position belongs to neither line).
CalibrationPoint SnapPoint(const std::vector<Peak>& peaks, const TMeasureParams& line,
                           const CalibrationPoint& given, LineKind kind, double radius = kSnapRadius,
                           const LineList* lamp = nullptr);

// "x=312,5 y=140 für 546,074 nm": a point as messages name it.
std::string PointText(const CalibrationPoint& point);

} // namespace fm
