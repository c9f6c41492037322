// A calibration from any curve, any points and any stored section: finding peaks, snapping points, the
// automatic calibration and the fits either work or refuse with a UserError, and a scale they accept gives
// every step of the line a finite wavelength that rises or falls steadily.
#include "FuzzInput.h"
#include "common/UserError.h"
#include "measure/calibration/AutoCalibration.h"
#include "measure/calibration/Calibration.h"
#include "measure/calibration/LineLists.h"
#include "measure/calibration/Peaks.h"
#include "measure/params/TMeasureParams.h"
#include "settings/IniCalibration.h"
#include "settings/IniCalibrationFit.h"
#include "settings/IniFile.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using fm::fuzz::Check;

uint8_t byteAt(std::string_view bytes, size_t index)
{
    return index < bytes.size() ? static_cast<uint8_t>(bytes[index]) : 0;
}

int16_t int16At(std::string_view bytes, size_t index)
{
    return static_cast<int16_t>(byteAt(bytes, index) | byteAt(bytes, index + 1) << 8);
}

// A horizontal line as long as the curve, 400 to 700 nm on its end fields.
fm::TMeasureParams lineFor(size_t samples)
{
    fm::MeasureFieldTexts texts;
    const std::string end = std::to_string(samples > 1 ? samples - 1 : 1);
    // Moved in whole: copying short literals into the fields trips a false -Wrestrict of GCC 12.
    for (auto [field, text] : {std::pair{&texts.XS, "0"},
                               {&texts.YS, "20"},
                               {&texts.XE, end.c_str()},
                               {&texts.YE, "20"},
                               {&texts.LS, "400"},
                               {&texts.LE, "700"},
                               {&texts.Width, "3"}})
        *field = std::string(text);
    return fm::ReadMeasureParams(texts);
}

void checkScale(const fm::Calibration& calibration, const fm::TMeasureParams& line)
{
    if (!fm::RunsAlong(calibration, line))
        return;
    std::vector<double> wavelengths;
    try {
        wavelengths = fm::CalibratedStepWavelengths(calibration, line);
    } catch (const fm::UserError&) {
        return;
    }
    Check(wavelengths.size() == size_t(line.StepCount) + 1, "one wavelength per step");
    const bool rising = wavelengths.back() >= wavelengths.front();
    for (size_t i = 0; i < wavelengths.size(); ++i) {
        Check(std::isfinite(wavelengths[i]), "a step's wavelength is not finite");
        if (i > 0)
            Check(rising ? wavelengths[i] >= wavelengths[i - 1] : wavelengths[i] <= wavelengths[i - 1],
                  "an accepted scale does not rise or fall steadily");
    }
}

std::vector<fm::CalibrationPoint> pointsFrom(std::string_view bytes)
{
    std::vector<fm::CalibrationPoint> points;
    for (size_t i = 0; i + 6 <= bytes.size() && points.size() < 12; i += 6)
        points.push_back({int16At(bytes, i) / 16.0, 20 + int16At(bytes, i + 2) / 4096.0,
                          300 + static_cast<uint16_t>(int16At(bytes, i + 4)) / 64.0});
    return points;
}

void fitGivenPoints(const std::vector<fm::CalibrationPoint>& points, const std::vector<fm::Peak>& peaks,
                    const fm::TMeasureParams& line, const fm::LineList& lamp)
{
    try {
        checkScale(fm::FitCalibration(points, line), line);
    } catch (const fm::UserError&) {
    }
    try {
        std::vector<fm::CalibrationPoint> snapped;
        for (const fm::CalibrationPoint& given : points)
            snapped.push_back(fm::SnapPoint(peaks, line, given, lamp.Kind, fm::kSnapRadius, &lamp));
        checkScale(fm::FitCalibration(snapped, line), line);
    } catch (const fm::UserError&) {
    }
}

// The section as a file of its own, read back through the settings layer.
void fitStoredSection(std::string_view text, const fm::TMeasureParams& line)
{
    static const std::string path = "/tmp/farbmesser-calibration-fuzz-" + std::to_string(getpid()) + ".ini";
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << "[Kalibrierung]\n" << text;
    }
    try {
        const fm::CalibrationSettings settings = fm::ReadCalibrationSettings(fm::IniFile(path));
        checkScale(fm::FitStoredCalibration(settings), line);
    } catch (const fm::UserError&) {
    }
    std::remove(path.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fm::fuzz::FuzzInput input(data, size);
    const std::string_view options = input.Part();
    const std::string_view pointBytes = input.Part();
    const std::string_view section = input.Part();
    const std::string_view curveBytes = input.Rest();

    std::vector<double> curve;
    for (size_t i = 0; i + 2 <= curveBytes.size(); i += 2)
        curve.push_back(int16At(curveBytes, i) / 64.0);
    const fm::TMeasureParams line = lineFor(curve.size());
    curve.resize(size_t(line.StepCount) + 1, curve.empty() ? 0.0 : curve.back());

    const auto& lamps = fm::BuiltInLineLists();
    const fm::LineList& lamp = lamps[byteAt(options, 0) % lamps.size()];
    const uint8_t flags = byteAt(options, 1);

    fm::PeakOptions peakOptions;
    peakOptions.Dips = (flags & 1) != 0;
    peakOptions.Method = static_cast<fm::SubpixelMethod>((flags >> 1) % 5);
    peakOptions.EncodedFullScale = (flags & 16) != 0 ? 255.0 : 0.0;
    const std::vector<fm::Peak> peaks = fm::FindPeaks(curve, fm::LinearStepWavelength(line), peakOptions);
    for (const fm::Peak& peak : peaks) {
        Check(std::isfinite(peak.Step) && peak.Step >= 0 && peak.Step <= line.StepCount,
              "a peak lies off the curve");
        Check(std::isfinite(peak.Wavelength) && std::isfinite(peak.Width), "a peak's figures are not finite");
    }

    fm::PeakOptions lampPeaks;
    lampPeaks.Dips = lamp.Kind == fm::LineKind::Absorption;
    fitGivenPoints(pointsFrom(pointBytes), fm::FindPeaks(curve, fm::LinearStepWavelength(line), lampPeaks),
                   line, lamp);

    fm::AutoCalibrationOptions autoOptions;
    autoOptions.UseGuess = (flags & 32) == 0;
    autoOptions.EncodedFullScale = peakOptions.EncodedFullScale;
    try {
        const fm::AutoCalibrationResult result = fm::AutoCalibrate(curve, line, lamp, autoOptions);
        checkScale(result.Fit, line);
    } catch (const fm::UserError&) {
    }

    fitStoredSection(section, line);
    return 0;
}
