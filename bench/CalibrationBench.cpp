#include "measure/calibration/AutoCalibration.h"
#include "measure/calibration/Calibration.h"
#include "measure/calibration/Peaks.h"
#include "measure/raster/Srgb.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// A 6000-step weighted curve of a fluorescent lamp from 380 to 720 nm (17.6 steps per nm), sRGB-encoded
// with a little noise, measured along a level line.
struct LampCurve {
    LampCurve()
    {
        line.XS = 100;
        line.YS = 300;
        line.XE = 6100;
        line.YE = 300;
        line.LS = 380;
        line.LE = 720;
        line.Width = 51;
        fm::DeriveGeometry(line);
        const struct {
            double wavelength, height, sigma;
        } lines[] = {{404.656, 0.3, 0.6}, {435.833, 0.7, 0.6}, {450, 0.05, 20},     {487.7, 0.35, 1.2},
                     {542.5, 0.5, 0.8},   {546.074, 0.9, 0.6}, {576.96, 0.15, 0.6}, {579.066, 0.17, 0.6},
                     {587.6, 0.1, 1},     {593, 0.1, 1},       {611.6, 1.0, 0.9},   {626, 0.15, 1.3}};
        uint64_t state = 12345;
        values.resize(static_cast<size_t>(line.StepCount) + 1);
        for (size_t i = 0; i < values.size(); ++i) {
            const double wavelength = 380 + 340.0 * static_cast<double>(i) / line.StepCount;
            double light = 0.004;
            for (const auto& l : lines)
                light +=
                    0.85 * l.height * std::exp(-0.5 * std::pow((wavelength - l.wavelength) / l.sigma, 2));
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            const double noise = (static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5) * 0.6;
            const double encoded = fm::SrgbEncode(light);
            values[i] = std::round(255 * encoded * 31 + noise) / 31; // averaged over a strip of 31
        }
    }
    fm::TMeasureParams line;
    std::vector<double> values;
};

const LampCurve& lampCurve()
{
    static const LampCurve curve;
    return curve;
}

fm::PeakOptions options()
{
    fm::PeakOptions options;
    options.EncodedFullScale = 255;
    return options;
}

} // namespace

// Peaks of the curve, four points snapped to mercury lines and a cubic fitted through them.
static void BM_PeaksAndFit(benchmark::State& state)
{
    const LampCurve& lamp = lampCurve();
    const fm::StepWavelength linear = fm::LinearStepWavelength(lamp.line);
    const double picked[] = {404.656, 435.833, 546.074, 611.6};
    for (auto _ : state) {
        const std::vector<fm::Peak> peaks = fm::FindPeaks(lamp.values, linear, options());
        std::vector<fm::CalibrationPoint> points;
        for (double wavelength : picked) {
            const double step = (wavelength - 380) / 340 * lamp.line.StepCount + 3;
            points.push_back(fm::SnapPoint(peaks, lamp.line,
                                           {100 + step * 6000 / lamp.line.StepCount, 300, wavelength},
                                           fm::LineKind::Emission, fm::kSnapRadius));
        }
        const fm::Calibration fit = fm::FitCalibration(points, lamp.line);
        benchmark::DoNotOptimize(fit.Coefficients.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lamp.values.size()));
}
BENCHMARK(BM_PeaksAndFit)->Unit(benchmark::kMicrosecond);

// Recognising the lamp from end fields 10 nm off and fitting on its lines.
static void BM_AutoCalibrate(benchmark::State& state)
{
    const LampCurve& lamp = lampCurve();
    fm::TMeasureParams guessed = lamp.line;
    guessed.LS += 10;
    guessed.LE -= 10;
    fm::AutoCalibrationOptions autoOptions;
    autoOptions.EncodedFullScale = 255;
    autoOptions.UseGuess = state.range(0) != 0;
    for (auto _ : state) {
        const fm::AutoCalibrationResult result =
            fm::AutoCalibrate(lamp.values, guessed, *fm::FindLineList("cfl"), autoOptions);
        benchmark::DoNotOptimize(result.Fit.Coefficients.data());
    }
}
BENCHMARK(BM_AutoCalibrate)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The wavelength of each of the 6001 steps through a calibration, across a strip of 51 samples.
static void BM_CalibratedStepWavelengths(benchmark::State& state)
{
    const LampCurve& lamp = lampCurve();
    std::vector<fm::CalibrationPoint> points;
    for (double x : {600.0, 2100.0, 3600.0, 5600.0})
        points.push_back({x, 300, 380 + 0.0567 * (x - 100) - 2e-7 * (x - 100) * (x - 100)});
    const fm::Calibration fit = fm::FitCalibration(points, lamp.line);
    for (auto _ : state) {
        const std::vector<double> wavelengths = fm::CalibratedStepWavelengths(fit, lamp.line);
        benchmark::DoNotOptimize(wavelengths.data());
    }
}
BENCHMARK(BM_CalibratedStepWavelengths)->Unit(benchmark::kMicrosecond);
