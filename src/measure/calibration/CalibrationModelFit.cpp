// FitCalibration with a model chosen: the physical model's fit and the automatic choice. The polynomial's
// fit and the checks of the points stay in Calibration.cpp.
#include "measure/calibration/Calibration.h"

#include "common/UserError.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace fm {

// Defined beside the polynomial's fit (Calibration.cpp).
Calibration calibrationAxis(const std::vector<CalibrationPoint>& points, const TMeasureParams& line,
                            std::vector<double>& u);
size_t places(const std::vector<double>& u, std::vector<long double>& weights, std::vector<size_t>* placeOf);
[[noreturn]] void throwUnsteady(const Calibration& calibration, long double t);

namespace {

// With this many places, leaving one out still leaves a cubic's four, and the polynomial may show that it
// foretells the points better than the physical model.
constexpr size_t kComparedPlaces = 5;

// The lens axis in the middle of the line (the camera aimed at the band), and the span that must rise or
// fall steadily: the line it was made on and the points.
DispersionFrame frameOf(const Calibration& calibration, const std::vector<double>& u,
                        const TMeasureParams& line)
{
    const long double dx = static_cast<long double>(line.XE) - line.XS;
    const long double dy = static_cast<long double>(line.YE) - line.YS;
    const long double length = std::sqrt(dx * dx + dy * dy);
    const auto [low, high] = std::minmax_element(u.begin(), u.end());
    const auto t = [&](long double position) {
        return static_cast<double>((position - calibration.Center) / calibration.Scale);
    };
    return {t(length / 2), t(std::min<long double>(*low, 0)), t(std::max<long double>(*high, length))};
}

// The physical model through the points, each place as one point, its points' mean: like the polynomial's
// degree, the model takes its shape from the places, not from the slope between close points, which their
// errors would tilt.
DispersionModel fitOn(const Calibration& calibration, const DispersionFrame& frame,
                      const std::vector<double>& u, const std::vector<double>& wavelengths)
{
    std::vector<long double> weights;
    std::vector<size_t> placeOf;
    places(u, weights, &placeOf);
    const size_t count = *std::max_element(placeOf.begin(), placeOf.end()) + 1;
    std::vector<long double> sumU(count, 0), sumWavelength(count, 0), members(count, 0);
    for (size_t i = 0; i < u.size(); ++i) {
        sumU[placeOf[i]] += u[i];
        sumWavelength[placeOf[i]] += wavelengths[i];
        members[placeOf[i]] += 1;
    }
    std::vector<double> t, means;
    for (size_t p = 0; p < count; ++p) {
        t.push_back(static_cast<double>((sumU[p] / members[p] - calibration.Center) / calibration.Scale));
        means.push_back(static_cast<double>(sumWavelength[p] / members[p]));
    }
    return FitDispersionModel(t, means, std::vector<long double>(count, 1), frame);
}

void fillResiduals(Calibration& calibration)
{
    long double squares = 0;
    for (const CalibrationPoint& point : calibration.Points) {
        const double residual = CalibratedWavelength(calibration, point.X, point.Y) - point.Wavelength;
        calibration.Residuals.push_back(residual);
        squares += static_cast<long double>(residual) * residual;
    }
    calibration.Rms = static_cast<double>(std::sqrt(squares / calibration.Points.size()));
}

// Each point foretold by the physical model through the others (with two of them, the prior bends it).
void fillLeaveOneOut(Calibration& calibration, const DispersionFrame& frame, const std::vector<double>& u,
                     const std::vector<double>& wavelengths)
{
    long double squares = 0;
    size_t count = 0;
    for (size_t i = 0; i < u.size(); ++i) {
        std::vector<double> otherU, otherWavelengths;
        for (size_t j = 0; j < u.size(); ++j)
            if (j != i) {
                otherU.push_back(u[j]);
                otherWavelengths.push_back(wavelengths[j]);
            }
        double miss = std::numeric_limits<double>::quiet_NaN();
        if (otherU.size() >= 2) {
            const DispersionModel model = fitOn(calibration, frame, otherU, otherWavelengths);
            miss = static_cast<double>(model.Wavelength((u[i] - calibration.Center) / calibration.Scale)) -
                   wavelengths[i];
        }
        calibration.LeaveOneOut.push_back(miss);
        if (std::isfinite(miss)) {
            squares += static_cast<long double>(miss) * miss;
            ++count;
        }
    }
    if (count > 0)
        calibration.LeaveOneOutRms = static_cast<double>(std::sqrt(squares / count));
}

// The physical model; `where` says where it turns when it does not rise or fall steadily.
Calibration fitPhysical(const std::vector<CalibrationPoint>& points, const TMeasureParams& line, bool& steady,
                        long double& where)
{
    std::vector<double> u;
    Calibration calibration = calibrationAxis(points, line, u);
    std::vector<double> wavelengths;
    for (const CalibrationPoint& point : points)
        wavelengths.push_back(point.Wavelength);
    const DispersionFrame frame = frameOf(calibration, u, line);
    calibration.Model = CalibrationModel::Physical;
    calibration.Dispersion = fitOn(calibration, frame, u, wavelengths);
    fillResiduals(calibration);
    fillLeaveOneOut(calibration, frame, u, wavelengths);
    steady = DispersionSteady(calibration.Dispersion, frame.From, frame.To, where);
    return calibration;
}

// The physical model through three places or more, unless the polynomial foretells the points better or
// only the polynomial rises steadily; a straight line through two places, as ever.
Calibration fitAutomatic(const std::vector<CalibrationPoint>& points, const TMeasureParams& line)
{
    std::vector<double> u;
    calibrationAxis(points, line, u);
    std::vector<long double> weights;
    const size_t placeCount = places(u, weights, nullptr);
    if (placeCount < 3)
        return FitCalibration(points, line, 1);
    bool steady = false;
    long double where = 0;
    const Calibration physical = fitPhysical(points, line, steady, where);
    if (steady && placeCount < kComparedPlaces)
        return physical;
    std::optional<Calibration> polynomial;
    try {
        polynomial = FitCalibration(points, line, 3);
    } catch (const UserError&) {
        // The points passed their checks: the polynomial turns; the physical model may not.
    }
    if (!steady && !polynomial)
        throwUnsteady(physical, where);
    if (polynomial && (!steady || polynomial->LeaveOneOutRms < physical.LeaveOneOutRms))
        return *polynomial;
    return physical;
}

} // namespace

Calibration FitCalibration(const std::vector<CalibrationPoint>& points, const TMeasureParams& line,
                           const ModelChoice& choice)
{
    Calibration calibration;
    switch (choice.Model) {
    case CalibrationModel::Polynomial:
        calibration = FitCalibration(points, line, choice.Degree);
        break;
    case CalibrationModel::Physical: {
        bool steady = false;
        long double where = 0;
        calibration = fitPhysical(points, line, steady, where);
        if (!steady)
            throwUnsteady(calibration, where);
        break;
    }
    case CalibrationModel::Automatic:
        calibration = fitAutomatic(points, line);
        break;
    }
    calibration.Chosen = choice;
    return calibration;
}

} // namespace fm
