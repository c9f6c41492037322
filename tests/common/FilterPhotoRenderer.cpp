/*
 * Renders synthetic camera photos of a lamp spectrum spread along one image row by a slit: without
 * and with an absorbing filter, and with the lamp off. Each column's colour comes from black-body
 * light, optionally multiplied by the filter's transmittance, blurred by the lens and weighted by
 * three channel responses; render adds the slit profile, stray light, black level and noise. Line
 * describes the matching measurement line, and TransmittanceAgainstTruth compares a measured
 * transmittance series with the filter's exact values.
 */
#include "FilterPhotoRenderer.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace fmtest {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Second radiation constant hc / k in nm K.
constexpr double kC2 = 1.4388e7;
// The weights of the measurement line (red, green, blue).
constexpr std::array<double, 3> kWeights = {0.3, 0.5, 0.2};
// The colour of the ambient light (red, green, blue): a warm room light.
constexpr std::array<double, 3> kAmbientTint = {1.0, 0.85, 0.65};

double gaussian(double x, double centre, double sigma)
{
    const double t = (x - centre) / sigma;
    return std::exp(-0.5 * t * t);
}

// Black-body spectral radiance up to a constant factor, wavelength in nm.
double planck(double wavelength, double kelvin)
{
    return 1.0 / (std::pow(wavelength, 5) * (std::exp(kC2 / (wavelength * kelvin)) - 1.0));
}

// Relative spectral responses of the camera's channels: broad, overlapping, with the small blue leak of the
// red channel that real sensors have.
std::array<double, 3> cameraResponse(double wavelength)
{
    return {0.95 * gaussian(wavelength, 600, 38) + 0.06 * gaussian(wavelength, 445, 25),
            gaussian(wavelength, 535, 42), 0.9 * gaussian(wavelength, 455, 30)};
}

// IEC 61966-2-1 encoding of linear light in [0, 1].
double srgbEncode(double light)
{
    return light <= 0.0031308 ? 12.92 * light : 1.055 * std::pow(light, 1 / 2.4) - 0.055;
}

// Normal deviates from a generator whose sequence the standard fixes (Box-Muller, one of each pair used).
class Noise {
public:
    explicit Noise(uint64_t seed) : m_engine(seed) {}
    double Next()
    {
        // u1 lies in (0, 1] so the logarithm stays finite and u2 in [0, 1); each Next uses two
        // engine draws, so a seed fixes the whole sequence.
        const double u1 = (static_cast<double>(m_engine() >> 11) + 1) * 0x1p-53;
        const double u2 = static_cast<double>(m_engine() >> 11) * 0x1p-53;
        return std::sqrt(-2 * std::log(u1)) * std::cos(2 * kPi * u2);
    }

private:
    std::mt19937_64 m_engine;
};

uint32_t toCode(double light)
{
    // Light is clamped to [0, 1] before encoding, so overexposure saturates at 255; 0.5 encodes to
    // about 0.735 and becomes code 188.
    const double code = std::nearbyint(255 * srgbEncode(std::clamp(light, 0.0, 1.0)));
    return static_cast<uint32_t>(std::clamp(code, 0.0, 255.0));
}

} // namespace

FilterPhotoRenderer::FilterPhotoRenderer(FilterScene scene) : m_scene(scene)
{
    double brightest = 0;
    for (int x = 0; x < m_scene.width; ++x)
        for (double channel : spectrumAt(x, false))
            brightest = std::max(brightest, channel);
    // The exposure divided by the largest channel value the unfiltered spectrum reaches in any
    // column.
    m_scale = m_scene.exposure / brightest;
}

double FilterPhotoRenderer::WavelengthAtColumn(double column) const
{
    const FilterScene& s = m_scene;
    // Linear in column and not clamped: with columns 100 to 500 spanning 400 to 700 nm, column 300
    // maps to 550 nm.
    return s.firstWavelength +
           (column - s.firstColumn) * (s.lastWavelength - s.firstWavelength) / (s.lastColumn - s.firstColumn);
}

double FilterPhotoRenderer::Transmittance(double wavelength) const
{
    double t = m_scene.clear;
    for (const AbsorptionBand& band : m_scene.bands)
        t *= 1 - band.depth * gaussian(wavelength, band.centre, band.sigma);
    return t;
}

std::array<double, 3> FilterPhotoRenderer::spectrumAt(double column, bool filtered) const
{
    // The lens spreads each wavelength's slit image over neighbouring columns; the pixel integrates over its
    // width. Both together: a Gaussian convolved with a box one pixel wide, summed on a fine grid.
    const double sigma = m_scene.lensBlur;
    // Beyond four sigma of blur plus half a pixel the weight is negligible; the grid step is 0.05
    // columns.
    const double reach = 4 * sigma + 0.5;
    std::array<double, 3> light{};
    double total = 0;
    for (double t = -reach; t <= reach; t += 0.05) {
        // The erf difference is proportional to the Gaussian's mass inside the pixel's width
        // around offset t; dividing by total afterwards removes the constant.
        const double weight =
            std::erf((t + 0.5) / (sigma * std::sqrt(2.0))) - std::erf((t - 0.5) / (sigma * std::sqrt(2.0)));
        const double wavelength = WavelengthAtColumn(column + t);
        double radiance = planck(wavelength, m_scene.lampKelvin);
        if (filtered)
            radiance *= Transmittance(wavelength);
        const std::array<double, 3> response = cameraResponse(wavelength);
        for (int c = 0; c < 3; ++c)
            light[c] += weight * radiance * response[c];
        total += weight;
    }
    for (double& channel : light)
        channel = channel / total * m_scale;
    return light;
}

double FilterPhotoRenderer::LampLight(double column) const
{
    const std::array<double, 3> light = spectrumAt(column, false);
    return kWeights[0] * light[0] + kWeights[1] * light[1] + kWeights[2] * light[2];
}

double FilterPhotoRenderer::SlitLight(int y) const
{
    const FilterScene& s = m_scene;
    const double edge = 2 * std::sqrt(2.0); // softness of the slit image's upper and lower edges
    // The erf pair is near 1 inside the slit's half-height and falls over about two rows at each
    // edge; the quadratic term dims the slit to 0.85 at its edges.
    const double across = (y - s.row) / s.slitHalfHeight;
    return 0.5 *
           (std::erf((y - s.row + s.slitHalfHeight) / edge) -
            std::erf((y - s.row - s.slitHalfHeight) / edge)) *
           (1 - 0.15 * across * across);
}

double FilterPhotoRenderer::StrayLight(int x, int y) const
{
    const FilterScene& s = m_scene;
    // Varies linearly with x and y from strayLight at the top left corner.
    return s.strayLight * (1 + s.strayGradientX * x / s.width + s.strayGradientY * y / s.height);
}

fm::TMeasureParams FilterPhotoRenderer::Line(float width) const
{
    fm::TMeasureParams params;
    params.XS = static_cast<float>(m_scene.firstColumn);
    params.YS = static_cast<float>(m_scene.row);
    params.XE = static_cast<float>(m_scene.lastColumn);
    params.YE = static_cast<float>(m_scene.row);
    params.LS = static_cast<float>(m_scene.firstWavelength);
    params.LE = static_cast<float>(m_scene.lastWavelength);
    params.Width = width;
    params.FactorR = static_cast<float>(kWeights[0]);
    params.FactorG = static_cast<float>(kWeights[1]);
    params.FactorB = static_cast<float>(kWeights[2]);
    fm::DeriveGeometry(params);
    return params;
}

fm::Bitmap32 FilterPhotoRenderer::Lamp(uint64_t seed) const
{
    return render(Light::Lamp, seed);
}

fm::Bitmap32 FilterPhotoRenderer::Filtered(uint64_t seed) const
{
    return render(Light::Filtered, seed);
}

fm::Bitmap32 FilterPhotoRenderer::Dark(uint64_t seed) const
{
    return render(Light::Off, seed);
}

fm::Bitmap32 FilterPhotoRenderer::render(Light light, uint64_t seed) const
{
    const FilterScene& s = m_scene;
    std::vector<std::array<double, 3>> columns(static_cast<size_t>(s.width));
    // With the lamp off the columns stay zero, so only stray light, black level and noise remain.
    if (light != Light::Off)
        for (int x = 0; x < s.width; ++x)
            columns[static_cast<size_t>(x)] = spectrumAt(x, light == Light::Filtered);

    Noise noise(seed);
    fm::Bitmap32 bitmap;
    bitmap.SetSize(s.width, s.height);
    uint32_t* pixel = bitmap.Bits();
    for (int y = 0; y < s.height; ++y) {
        const double slit = SlitLight(y);
        for (int x = 0; x < s.width; ++x) {
            const double stray = StrayLight(x, y);
            uint32_t color = 0xFF000000u;
            for (int c = 0; c < 3; ++c) {
                // Noise is drawn in row, column, channel order, so equal seeds give equal noise in
                // all three pictures.
                const double signal = columns[static_cast<size_t>(x)][c] * slit + stray * kAmbientTint[c];
                // Read noise plus shot noise that grows with the signal's square root; a negative
                // signal adds no shot noise.
                const double sigma =
                    std::sqrt(s.readNoise * s.readNoise + s.shotNoise * std::max(signal, 0.0));
                const double value = signal + s.blackLevel + sigma * noise.Next();
                // Red goes to bits 16 to 23, green to 8 to 15 and blue to 0 to 7, under an opaque
                // alpha byte.
                color |= toCode(value) << (16 - 8 * c);
            }
            *pixel++ = color;
        }
    }
    return bitmap;
}

TransmittanceError TransmittanceAgainstTruth(const FilterPhotoRenderer& renderer,
                                             const fm::TMeasureParams& line, const fm::Series& relative)
{
    const int64_t n = line.StepCount;
    double peak = 0;
    for (int64_t i = 0; i <= n; ++i)
        peak = std::max(peak, renderer.LampLight(fm::StepValue(line.XS, line.XE, i, n)));
    TransmittanceError error;
    double squares = 0;
    for (int64_t i = 0; i <= n; ++i) {
        const double column = fm::StepValue(line.XS, line.XE, i, n);
        // Steps where the lamp light is below a fifth of its peak are left out; the measured
        // series is in percent, hence the division by 100.
        if (renderer.LampLight(column) < 0.2 * peak)
            continue;
        const double truth = renderer.Transmittance(renderer.WavelengthAtColumn(column));
        const double difference = relative.YValue(static_cast<int>(i)) / 100 - truth;
        squares += difference * difference;
        error.worst = std::max(error.worst, std::abs(difference));
        ++error.points;
    }
    error.rms = std::sqrt(squares / error.points);
    return error;
}

} // namespace fmtest
