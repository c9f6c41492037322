#include "measure/calibration/Calibration.h"

#include "common/UserError.h"
#include "measure/calibration/LeastSquares.h"
#include "measure/params/GermanNumber.h"

#include <algorithm>
#include <cmath>

namespace fm {

namespace {

// Closer than this along the axis, two points stand at one position.
constexpr double kSamePosition = 0.5; // pixels
// Closer than this, two wavelengths are the same one.
constexpr double kSameWavelength = 1e-6; // nm
// A line turned further than this from the calibration's axis (cos 60°) does not run along the same band.
constexpr double kLeastAlignment = 0.5;
// Wavelengths a camera behind a grating can show (silicon's range, with room for ultraviolet lamps' lines).
constexpr double kLowestWavelength = 200, kHighestWavelength = 1100; // nm
// Beyond this no picture reaches (pixels); farther points would only overflow the fit.
constexpr double kLargestCoordinate = 1e6;

long double polynomial(const std::vector<double>& coefficients, long double t)
{
    long double value = 0;
    for (size_t k = coefficients.size(); k-- > 0;)
        value = value * t + coefficients[k];
    return value;
}

long double slope(const std::vector<double>& coefficients, long double t)
{
    long double value = 0;
    for (size_t k = coefficients.size(); k-- > 1;)
        value = value * t + static_cast<long double>(k) * coefficients[k];
    return value;
}

// Whether the polynomial rises throughout [from, to] or falls throughout it (its slope never zero there);
// otherwise `where` is a t at which it turns. The slope is at most quadratic, so its ends and its vertex
// decide.
bool steady(const std::vector<double>& coefficients, long double from, long double to, long double& where)
{
    std::vector<long double> probes = {from, to};
    if (coefficients.size() == 4 && coefficients[3] != 0) {
        const long double vertex = -static_cast<long double>(coefficients[2]) / (3 * coefficients[3]);
        if (vertex > from && vertex < to)
            probes.push_back(vertex);
    }
    const long double first = slope(coefficients, probes[0]);
    for (long double t : probes) {
        const long double s = slope(coefficients, t);
        if (!(s != 0 && (s > 0) == (first > 0))) {
            where = t;
            return false;
        }
    }
    return true;
}

std::string pointName(size_t index, const CalibrationPoint& point)
{
    return "Punkt " + std::to_string(index + 1) + " (" + PointText(point) + ")";
}

std::string nm(double wavelength)
{
    return GermanNumber(wavelength, 3) + " nm";
}

// What a line of this kind makes of the curve, as messages name it.
const char* extremum(LineKind kind)
{
    return kind == LineKind::Absorption ? "Minimum" : "Maximum";
}

void checkPoints(const std::vector<CalibrationPoint>& points, const std::vector<double>& u)
{
    if (points.size() < 2)
        throw InputError("Für eine Kalibrierung sind mindestens zwei Punkte nötig.");
    for (size_t i = 0; i < points.size(); ++i) {
        const CalibrationPoint& p = points[i];
        if (!std::isfinite(p.X) || !std::isfinite(p.Y) || !std::isfinite(u[i]) ||
            !(std::fabs(p.X) <= kLargestCoordinate && std::fabs(p.Y) <= kLargestCoordinate))
            throw InputError("Kalibrierung: " + pointName(i, p) + " liegt nicht im Bild.");
        if (!std::isfinite(p.Wavelength) || !(p.Wavelength > 0))
            throw InputError("Kalibrierung: " + pointName(i, p) + " hat keine gültige Wellenlänge.");
        if (!(p.Wavelength >= kLowestWavelength && p.Wavelength <= kHighestWavelength))
            throw InputError("Kalibrierung: " + pointName(i, p) + " liegt außerhalb von " +
                             nm(kLowestWavelength) + " bis " + nm(kHighestWavelength) +
                             ", dem Bereich einer Kamera hinter einem Gitter.");
    }
    for (size_t i = 0; i < points.size(); ++i)
        for (size_t j = i + 1; j < points.size(); ++j) {
            const bool samePosition = std::fabs(u[i] - u[j]) < kSamePosition;
            const bool sameWavelength =
                std::fabs(points[i].Wavelength - points[j].Wavelength) < kSameWavelength;
            const std::string both = pointName(i, points[i]) + " und " + pointName(j, points[j]);
            if (samePosition && sameWavelength)
                throw InputError("Kalibrierung: " + both + " liegen an derselben Stelle der Messlinie.");
            if (samePosition)
                throw InputError(
                    "Kalibrierung: zwei verschiedene Wellenlängen an derselben Stelle der Messlinie, " +
                    both + ".");
            if (sameWavelength)
                throw InputError("Kalibrierung: die Wellenlänge " + nm(points[i].Wavelength) +
                                 " ist zwei Stellen zugeordnet, " + both + ".");
        }
}

} // namespace

// The places the points pin down along the axis, at least two, and each point's weight: the points of one
// place share one point's weight. A place ends kSamePlace of the span after its first point, so that a
// dense row of points does not chain into one place. With `placeOf`, also each point's place, counted along
// the axis.
size_t places(const std::vector<double>& u, std::vector<long double>& weights,
              std::vector<size_t>* placeOf = nullptr)
{
    std::vector<size_t> order(u.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return u[a] < u[b]; });
    weights.assign(u.size(), 1);
    if (placeOf)
        placeOf->assign(u.size(), 0);
    if (u.empty())
        return 2;
    const double reach = kSamePlace * (u[order.back()] - u[order.front()]);
    size_t count = 0;
    for (size_t first = 0; first < order.size();) {
        size_t end = first + 1;
        while (end < order.size() && u[order[end]] - u[order[first]] <= reach)
            ++end;
        for (size_t k = first; k < end; ++k) {
            weights[order[k]] = 1.0L / static_cast<long double>(end - first);
            if (placeOf)
                (*placeOf)[order[k]] = count;
        }
        ++count;
        first = end;
    }
    return std::max<size_t>(count, 2);
}

namespace {

// Weighted least-squares coefficients of a polynomial in t = (u - center) / scale.
std::vector<double> fitPolynomial(const std::vector<double>& u, const std::vector<double>& wavelengths,
                                  const std::vector<long double>& weights, size_t columns, double center,
                                  double scale)
{
    std::vector<long double> t(u.size());
    for (size_t i = 0; i < u.size(); ++i)
        t[i] = (static_cast<long double>(u[i]) - center) / scale;
    return FitPolynomial(t, wavelengths, weights, columns);
}

void checkLine(const TMeasureParams& line)
{
    if (!std::isfinite(line.XS) || !std::isfinite(line.YS) || !std::isfinite(line.XE) ||
        !std::isfinite(line.YE) || (line.XS == line.XE && line.YS == line.YE))
        throw InputError("Die Messlinie hat keine Länge: eine Kalibrierung braucht ihre Richtung.");
}

} // namespace

[[noreturn]] void throwUnsteady(const Calibration& calibration, long double t)
{
    const double u = static_cast<double>(calibration.Center + t * calibration.Scale);
    const double x = calibration.OriginX + u * calibration.DirectionX;
    const double y = calibration.OriginY + u * calibration.DirectionY;
    throw InputError(
        "Die Kalibrierung steigt oder fällt nicht stetig entlang der Messlinie: sie kehrt bei x=" +
        GermanNumber(x, 1) + " y=" + GermanNumber(y, 1) +
        " um. Bitte die Punkte und ihre Wellenlängen prüfen.");
}

// The calibration's axis along `line` with the points on it, checked, and u of each point: all but the
// scale.
Calibration calibrationAxis(const std::vector<CalibrationPoint>& points, const TMeasureParams& line,
                            std::vector<double>& u)
{
    checkLine(line);
    Calibration calibration;
    calibration.OriginX = line.XS;
    calibration.OriginY = line.YS;
    calibration.LineXS = line.XS;
    calibration.LineYS = line.YS;
    calibration.LineXE = line.XE;
    calibration.LineYE = line.YE;
    const long double dx = static_cast<long double>(line.XE) - line.XS;
    const long double dy = static_cast<long double>(line.YE) - line.YS;
    const long double length = std::sqrt(dx * dx + dy * dy);
    calibration.DirectionX = static_cast<double>(dx / length);
    calibration.DirectionY = static_cast<double>(dy / length);

    u.assign(points.size(), 0);
    for (size_t i = 0; i < points.size(); ++i)
        u[i] = AxisPosition(calibration, points[i].X, points[i].Y);
    checkPoints(points, u);
    const auto [low, high] = std::minmax_element(u.begin(), u.end());
    calibration.Center = (*low + *high) / 2;
    calibration.Scale = (*high - *low) / 2;
    calibration.Points = points;
    return calibration;
}

double AxisPosition(const Calibration& calibration, double x, double y)
{
    return (x - calibration.OriginX) * calibration.DirectionX +
           (y - calibration.OriginY) * calibration.DirectionY;
}

double CalibratedWavelength(const Calibration& calibration, double x, double y)
{
    const long double t =
        (static_cast<long double>(AxisPosition(calibration, x, y)) - calibration.Center) / calibration.Scale;
    if (calibration.Model == CalibrationModel::Physical)
        return static_cast<double>(calibration.Dispersion.Wavelength(t));
    return static_cast<double>(polynomial(calibration.Coefficients, t));
}

Calibration FitCalibration(const std::vector<CalibrationPoint>& points, const TMeasureParams& line,
                           int maxDegree)
{
    std::vector<double> u;
    Calibration calibration = calibrationAxis(points, line, u);
    const long double dx = static_cast<long double>(line.XE) - line.XS;
    const long double dy = static_cast<long double>(line.YE) - line.YS;
    const long double length = std::sqrt(dx * dx + dy * dy);
    const auto [low, high] = std::minmax_element(u.begin(), u.end());
    const size_t most = static_cast<size_t>(std::clamp(maxDegree, 1, 3)) + 1;
    std::vector<long double> weights;
    const size_t columns = std::min<size_t>(places(u, weights), most);
    std::vector<double> wavelengths;
    for (const CalibrationPoint& point : points)
        wavelengths.push_back(point.Wavelength);
    calibration.Coefficients =
        fitPolynomial(u, wavelengths, weights, columns, calibration.Center, calibration.Scale);

    long double squares = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const double residual =
            CalibratedWavelength(calibration, points[i].X, points[i].Y) - points[i].Wavelength;
        calibration.Residuals.push_back(residual);
        squares += static_cast<long double>(residual) * residual;
    }
    calibration.Rms = static_cast<double>(std::sqrt(squares / points.size()));

    // Each point predicted by the same kind of fit through the others, of no higher degree than they pin.
    long double leftOutSquares = 0;
    size_t leftOutCount = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        std::vector<double> otherU, otherWavelengths;
        for (size_t j = 0; j < points.size(); ++j)
            if (j != i) {
                otherU.push_back(u[j]);
                otherWavelengths.push_back(wavelengths[j]);
            }
        double miss = std::numeric_limits<double>::quiet_NaN();
        if (otherU.size() >= 2) {
            std::vector<long double> otherWeights;
            const size_t otherColumns = std::min({places(otherU, otherWeights), columns, otherU.size()});
            const auto [otherLow, otherHigh] = std::minmax_element(otherU.begin(), otherU.end());
            const double center = (*otherLow + *otherHigh) / 2, scale = (*otherHigh - *otherLow) / 2;
            if (scale > 0) {
                const std::vector<double> c =
                    fitPolynomial(otherU, otherWavelengths, otherWeights, otherColumns, center, scale);
                miss = static_cast<double>(polynomial(c, (static_cast<long double>(u[i]) - center) / scale)) -
                       wavelengths[i];
            }
        }
        calibration.LeaveOneOut.push_back(miss);
        if (std::isfinite(miss)) {
            leftOutSquares += static_cast<long double>(miss) * miss;
            ++leftOutCount;
        }
    }
    if (leftOutCount > 0)
        calibration.LeaveOneOutRms = static_cast<double>(std::sqrt(leftOutSquares / leftOutCount));

    // Steady over the points and the whole line it was made on.
    const long double lineEnd = static_cast<long double>(length);
    const long double from = (std::min<long double>(*low, 0) - calibration.Center) / calibration.Scale;
    const long double to = (std::max<long double>(*high, lineEnd) - calibration.Center) / calibration.Scale;
    long double where = 0;
    if (!steady(calibration.Coefficients, from, to, where))
        throwUnsteady(calibration, where);
    return calibration;
}

void CheckPointsInPicture(const std::vector<CalibrationPoint>& points, int width, int height)
{
    for (size_t i = 0; i < points.size(); ++i) {
        const CalibrationPoint& p = points[i];
        if (!(p.X >= 0 && p.X <= width && p.Y >= 0 && p.Y <= height))
            throw InputError("Kalibrierung: " + pointName(i, p) + " liegt nicht im Bild (" +
                             std::to_string(width) + " × " + std::to_string(height) + " Pixel).");
    }
}

bool RunsAlong(const Calibration& calibration, const TMeasureParams& line)
{
    const long double dx = static_cast<long double>(line.XE) - line.XS;
    const long double dy = static_cast<long double>(line.YE) - line.YS;
    const long double alignment =
        (dx * calibration.DirectionX + dy * calibration.DirectionY) / std::sqrt(dx * dx + dy * dy);
    return std::fabs(alignment) >= kLeastAlignment;
}

std::vector<double> CalibratedStepWavelengths(const Calibration& calibration, const TMeasureParams& line)
{
    checkLine(line);
    if (!RunsAlong(calibration, line))
        throw InputError("Die Messlinie läuft quer zur Richtung der Kalibrierung; die Kalibrierung gilt nur "
                         "entlang desselben Spektrums.");
    const long double from =
        (AxisPosition(calibration, line.XS, line.YS) - calibration.Center) / calibration.Scale;
    const long double to =
        (AxisPosition(calibration, line.XE, line.YE) - calibration.Center) / calibration.Scale;
    long double where = 0;
    const bool isSteady =
        calibration.Model == CalibrationModel::Physical
            ? DispersionSteady(calibration.Dispersion, std::min(from, to), std::max(from, to), where)
            : steady(calibration.Coefficients, std::min(from, to), std::max(from, to), where);
    if (!isSteady)
        throwUnsteady(calibration, where);

    const int64_t n = line.StepCount;
    std::vector<double> wavelengths(static_cast<size_t>(n + 1));
    for (int64_t i = 0; i <= n; ++i) {
        const PicturePoint point = SampledWholeStepPoint(line, i);
        wavelengths[static_cast<size_t>(i)] = CalibratedWavelength(calibration, point.X, point.Y);
    }
    return wavelengths;
}

StepWavelength LinearStepWavelength(const TMeasureParams& line)
{
    return [line](double step) {
        return static_cast<double>(line.LS +
                                   (static_cast<long double>(line.LE) - line.LS) * step / line.StepCount);
    };
}

StepWavelength CalibratedStepWavelength(const Calibration& calibration, const TMeasureParams& line)
{
    return [calibration, line](double step) {
        const PicturePoint point = SampledStepPoint(line, step);
        return CalibratedWavelength(calibration, point.X, point.Y);
    };
}

CalibrationPoint SnapPoint(const std::vector<Peak>& peaks, const TMeasureParams& line,
                           const CalibrationPoint& given, LineKind kind, double radius, const LineList* lamp)
{
    checkLine(line);
    const long double dx = static_cast<long double>(line.XE) - line.XS;
    const long double dy = static_cast<long double>(line.YE) - line.YS;
    const long double length = std::sqrt(dx * dx + dy * dy);
    const long double along = ((given.X - line.XS) * dx + (given.Y - line.YS) * dy) / length;
    const long double across = std::fabs((given.X - line.XS) * dy - (given.Y - line.YS) * dx) / length;
    const std::string name = "Punkt " + PointText(given);
    if (!std::isfinite(static_cast<double>(along)) || along < -radius || along > length + radius)
        throw InputError(name + " liegt nicht an der Messlinie, sondern vor oder hinter ihren Enden.");
    if (!(across <= std::max<long double>(line.HalfWidth, 0) + radius))
        throw InputError(name + " liegt " + GermanNumber(static_cast<double>(across), 1) +
                         " Pixel neben der Messlinie, außerhalb ihres Streifens.");
    const double stepsPerPixel = line.StepCount / static_cast<double>(length);
    const double step = static_cast<double>(along) * stepsPerPixel;
    const double reach = radius * stepsPerPixel;

    std::vector<const Peak*> near;
    for (const Peak& peak : peaks)
        if (std::fabs(peak.Step - step) <= reach)
            near.push_back(&peak);
    if (near.empty())
        throw InputError("Beim " + name + " liegt innerhalb von " + GermanNumber(radius, 1) +
                         " Pixeln entlang der Messlinie kein " + extremum(kind) + " des Spektrums.");
    std::sort(near.begin(), near.end(), [](const Peak* a, const Peak* b) { return a->Step < b->Step; });
    const Peak* chosen = NearestPeak(peaks, step, reach);

    const double nmPerStep = (static_cast<double>(line.LE) - line.LS) / line.StepCount;
    if (lamp && near.size() > 1 && std::isfinite(nmPerStep) && nmPerStep != 0) {
        std::vector<double> lines;
        for (const KnownLine& known : lamp->Lines)
            if (std::fabs(known.Wavelength - given.Wavelength) <= reach * std::fabs(nmPerStep))
                lines.push_back(known.Wavelength);
        if (lines.size() == near.size()) {
            // Lines in the order of their peaks along the line.
            if (nmPerStep < 0)
                std::reverse(lines.begin(), lines.end());
            for (size_t rank = 0; rank < lines.size(); ++rank)
                if (std::fabs(lines[rank] - given.Wavelength) < kSameWavelength)
                    chosen = near[rank];
        }
    }
    if (lamp && std::isfinite(nmPerStep) && nmPerStep != 0)
        for (const KnownLine& other : lamp->Lines) {
            const double apart = other.Wavelength - given.Wavelength;
            if (std::fabs(apart) < kSameWavelength || std::fabs(apart) >= kBlendWidths * chosen->Width)
                continue;
            // Where the other line's own peak would be; none there means both share the one found.
            const double expected = chosen->Step + apart / nmPerStep;
            const double tolerance = 0.5 * chosen->Width / std::fabs(nmPerStep);
            const Peak* own = NearestPeak(peaks, expected, tolerance);
            if (!own || own == chosen)
                throw InputError("Beim " + name + " sind " + nm(given.Wavelength) + " und " +
                                 nm(other.Wavelength) + " zu einem " + extremum(kind) +
                                 " verschmolzen; bitte eine einzeln stehende Linie wählen.");
        }
    const PicturePoint point = SampledStepPoint(line, chosen->Step);
    return {point.X, point.Y, given.Wavelength};
}

std::string PointText(const CalibrationPoint& point)
{
    return "x=" + GermanNumber(point.X, 1) + " y=" + GermanNumber(point.Y, 1) + " für " +
           nm(point.Wavelength);
}

} // namespace fm
