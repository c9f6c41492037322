#include "measure/calibration/CalibrationPicking.h"

#include "common/UserError.h"
#include "measure/calibration/WeightedCurvePeaks.h"
#include "measure/profile/SampledPosition.h"

#include <charconv>
#include <cmath>
#include <utility>

namespace fm {

namespace {

std::string_view trimmed(std::string_view text)
{
    const auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::optional<double> TypedWavelength(std::string_view text)
{
    text = trimmed(text);
    if (const size_t unit = text.find("nm"); unit != std::string_view::npos)
        text = trimmed(text.substr(0, unit));
    std::string number(text);
    for (char& c : number)
        if (c == ',')
            c = '.';
    // A leading plus is a sign like any other to a typing user.
    const size_t start = !number.empty() && number[0] == '+' ? 1 : 0;
    double value = 0;
    const char* end = number.data() + number.size();
    const auto [stop, error] = std::from_chars(number.data() + start, end, value);
    if (start == number.size() || error != std::errc() || stop != end || !std::isfinite(value) || value <= 0)
        return std::nullopt;
    return value;
}

void CalibrationPicking::FindPeaks(const Bitmap32& picture, const TMeasureParams& line,
                                   const std::optional<Calibration>& active, const LineList& lamp)
{
    m_curve = PlainWeightedCurve(picture, line, &m_channels);
    m_peaks = WeightedCurvePeaks(m_curve, line, active, lamp.Kind);
}

std::optional<size_t> CalibrationPicking::OfferedLine(size_t peak, const TMeasureParams& line,
                                                      const LineList& lamp) const
{
    if (peak >= m_peaks.size())
        return std::nullopt;
    double wavelength = m_peaks[peak].Wavelength;
    if (m_fit) {
        const PicturePoint point = SampledStepPoint(line, m_peaks[peak].Step);
        wavelength = CalibratedWavelength(*m_fit, point.X, point.Y);
    }
    std::optional<size_t> nearest;
    for (size_t i = 0; i < lamp.Lines.size(); ++i)
        if (!nearest || std::fabs(lamp.Lines[i].Wavelength - wavelength) <
                            std::fabs(lamp.Lines[*nearest].Wavelength - wavelength))
            nearest = i;
    if (nearest && std::fabs(lamp.Lines[*nearest].Wavelength - wavelength) <= kOfferWithin)
        return nearest;
    return std::nullopt;
}

std::optional<size_t> CalibrationPicking::PeakNear(double wavelength) const
{
    std::optional<size_t> best;
    for (size_t i = 0; i < m_peaks.size(); ++i)
        if (!best ||
            std::fabs(m_peaks[i].Wavelength - wavelength) < std::fabs(m_peaks[*best].Wavelength - wavelength))
            best = i;
    return best;
}

void CalibrationPicking::Take(size_t peak, double wavelength, const TMeasureParams& line)
{
    if (peak >= m_peaks.size())
        throw InputError(
            "Bitte zuerst eine gefundene Spitze wählen (in der Liste oder per Klick ins Diagramm).");
    const PicturePoint point = SampledStepPoint(line, m_peaks[peak].Step);
    m_points.push_back({point.X, point.Y, wavelength});
    refit(line);
}

void CalibrationPicking::Remove(size_t point, const TMeasureParams& line)
{
    if (point >= m_points.size())
        return;
    m_points.erase(m_points.begin() + static_cast<std::ptrdiff_t>(point));
    refit(line);
}

void CalibrationPicking::RemoveAll()
{
    m_points.clear();
    m_fit.reset();
    m_fitError.clear();
}

void CalibrationPicking::SetPoints(std::vector<CalibrationPoint> points, const TMeasureParams& line)
{
    m_points = std::move(points);
    refit(line);
}

const std::vector<ModelChoice>& CalibrationPicking::ModelChoices()
{
    static const std::vector<ModelChoice> choices = {
        ModelChoice{CalibrationModel::Automatic}, ModelChoice{CalibrationModel::Physical},
        ModelChoice{CalibrationModel::Polynomial, 1}, ModelChoice{CalibrationModel::Polynomial, 2},
        ModelChoice{CalibrationModel::Polynomial, 3}};
    return choices;
}

void CalibrationPicking::SetModel(const ModelChoice& model, const TMeasureParams& line)
{
    m_model = model;
    refit(line);
}

void CalibrationPicking::AutoCalibrate(const TMeasureParams& line, const LineList& lamp,
                                       const std::optional<Calibration>& active)
{
    TMeasureParams guess = line;
    // Under an active calibration the end fields are not the scale; its own ends are the better guess.
    if (active) {
        const StepWavelength scale = CalibratedStepWavelength(*active, guess);
        guess.LS = static_cast<float>(scale(0));
        guess.LE = static_cast<float>(scale(guess.StepCount));
    }
    // A guess that misses (end fields far off, or a scale that no longer fits the line) must not stop the
    // search: without one, every scale that puts the lines within the extreme wavelengths is tried.
    AutoCalibrationResult result;
    try {
        result = AutoCalibrateWeightedCurve(m_curve, guess, lamp, m_channels, ScaleGuess::EndFields, m_model);
    } catch (const UserError&) {
        result = AutoCalibrateWeightedCurve(m_curve, guess, lamp, m_channels, ScaleGuess::None, m_model);
    }
    m_points = result.Fit.Points;
    // Two sharp lines and a blend between them: the automatic calibration bent the scale by the physical
    // model, which the points alone would not choose.
    if (m_model.Model == CalibrationModel::Automatic && result.Fit.Chosen.Model == CalibrationModel::Physical)
        m_model = result.Fit.Chosen;
    refit(line);
    if (m_fit)
        m_fit->Notice = result.Notice;
}

void CalibrationPicking::refit(const TMeasureParams& line)
{
    m_fit.reset();
    m_fitError.clear();
    if (m_points.size() < 2)
        return;
    try {
        m_fit = FitCalibration(m_points, line, m_model);
    } catch (const UserError& e) {
        m_fitError = e.what();
    }
}

} // namespace fm
