/*
 * Renders photos of a horizontal spectrum from any spectral power function, with wavelength linear
 * in the column. columnLight turns the power into per-channel light per column, blurred by the
 * lens and the pixel width, and scales the brightest channel to the exposure level. picture
 * spreads those columns over the rows through a soft-edged slit, adds a black level that rises
 * across the width, adds noise from the seed, and encodes to sRGB 8-bit. LineSettings gives the
 * matching measurement line as --set arguments. BlackBody and WarmWhiteLed are ready-made power
 * functions.
 */
#include "LightPhotoRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace fmtest {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Second radiation constant hc / k in nm K.
constexpr double kC2 = 1.4388e7;

double gaussian(double x, double centre, double sigma)
{
    const double t = (x - centre) / sigma;
    return std::exp(-0.5 * t * t);
}

// Relative spectral responses of the camera's channels: broad and overlapping, falling off towards 380 and
// 780 nm as behind an infrared-cut filter, with the small blue leak of the red channel.
std::array<double, 3> cameraResponse(double nm)
{
    return {0.95 * gaussian(nm, 600, 42) + 0.05 * gaussian(nm, 445, 25), gaussian(nm, 535, 45),
            0.9 * gaussian(nm, 455, 32)};
}

double srgbEncode(double light)
{
    return light <= 0.0031308 ? 12.92 * light : 1.055 * std::pow(light, 1 / 2.4) - 0.055;
}

uint32_t toCode(double light)
{
    // Clamps to full scale before encoding, so any light outside 0..1 gives code 0 or 255.
    const double code = std::nearbyint(255 * srgbEncode(std::clamp(light, 0.0, 1.0)));
    return static_cast<uint32_t>(std::clamp(code, 0.0, 255.0));
}

// Normal deviates from a generator whose sequence the standard fixes (Box-Muller, one of each pair used).
class Noise {
public:
    explicit Noise(uint64_t seed) : m_engine(seed) {}
    double Next()
    {
        // The top 53 bits of each draw; adding 1 puts u1 in (0, 1], so the log stays finite. Only
        // the cosine deviate of each pair is used, so every call draws two numbers.
        const double u1 = (static_cast<double>(m_engine() >> 11) + 1) * 0x1p-53;
        const double u2 = static_cast<double>(m_engine() >> 11) * 0x1p-53;
        return std::sqrt(-2 * std::log(u1)) * std::cos(2 * kPi * u2);
    }

private:
    std::mt19937_64 m_engine;
};

std::string number(double value)
{
    // to_string writes six decimals; trailing zeros and a bare point are removed, so 0.3 gives
    // "0.3", 40 gives "40" and 0 gives "0".
    std::string text = std::to_string(value);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.')
        text.pop_back();
    return text;
}

} // namespace

double BlackBody(double nm, double kelvin)
{
    // Planck's law without its constant factor: only ratios between wavelengths and temperatures
    // matter.
    return 1.0 / (std::pow(nm, 5) * (std::exp(kC2 / (nm * kelvin)) - 1.0));
}

double WarmWhiteLed(double nm)
{
    return 0.55 * gaussian(nm, 450, 10) + 0.9 * gaussian(nm, 590, 52) + 0.35 * gaussian(nm, 640, 30);
}

LightPhotoRenderer::LightPhotoRenderer(LightScene scene) : m_scene(scene) {}

fm::Bitmap32 LightPhotoRenderer::Photo(const std::function<double(double)>& power, uint64_t seed) const
{
    return Photo(power, Exposure{m_scene.exposure, m_scene.readNoise, 0, seed});
}

fm::Bitmap32 LightPhotoRenderer::Photo(const std::function<double(double)>& power,
                                       const Exposure& exposure) const
{
    return picture(columnLight(power, exposure.level), exposure);
}

fm::Bitmap32 LightPhotoRenderer::DarkPhoto(const Exposure& exposure) const
{
    // All columns are zero, so the picture holds only the black-level ramp and noise.
    return picture(std::vector<std::array<double, 3>>(static_cast<size_t>(m_scene.width)), exposure);
}

std::vector<std::array<double, 3>> LightPhotoRenderer::columnLight(const std::function<double(double)>& power,
                                                                   double level) const
{
    const LightScene& s = m_scene;
    // Wavelength is linear in the column; for 400 to 700 nm over columns 40 to 680 that is 0.469
    // nm per column, and column 0 still maps to about 381 nm.
    const double nmPerColumn = (s.lastWavelength - s.firstWavelength) / (s.lastColumn - s.firstColumn);
    // Each column: the lens spreads a wavelength's slit image over neighbouring columns and the pixel
    // integrates over its width; both together a Gaussian convolved with a box one pixel wide.
    std::vector<std::array<double, 3>> columns(static_cast<size_t>(s.width));
    double brightest = 0;
    const double sigma = s.lensBlur;
    const double reach = 4 * sigma + 0.5;
    for (int x = 0; x < s.width; ++x) {
        std::array<double, 3> light{};
        double total = 0;
        // Offsets every 0.05 px out to 4 sigma plus half a pixel. Each weight is the Gaussian's
        // mass over a one-pixel box at that offset, and dividing by their sum makes each channel a
        // weighted average.
        for (double t = -reach; t <= reach; t += 0.05) {
            const double weight = std::erf((t + 0.5) / (sigma * std::sqrt(2.0))) -
                                  std::erf((t - 0.5) / (sigma * std::sqrt(2.0)));
            const double nm = s.firstWavelength + (x + t - s.firstColumn) * nmPerColumn;
            // Columns far left of the spectrum can map to non-positive wavelengths; power is not
            // called for them and they get no light.
            const double radiance = nm > 0 ? power(nm) : 0;
            const std::array<double, 3> response = cameraResponse(nm);
            for (int c = 0; c < 3; ++c)
                light[c] += weight * radiance * response[c];
            total += weight;
        }
        for (double& channel : light) {
            channel /= total;
            brightest = std::max(brightest, channel);
        }
        columns[static_cast<size_t>(x)] = light;
    }
    // The brightest channel over all columns becomes `level`; a spectrum without light gives zeros
    // rather than a division by zero.
    const double scale = brightest > 0 ? level / brightest : 0;
    for (std::array<double, 3>& light : columns)
        for (double& channel : light)
            channel *= scale;
    return columns;
}

fm::Bitmap32 LightPhotoRenderer::picture(const std::vector<std::array<double, 3>>& columns,
                                         const Exposure& exposure) const
{
    const LightScene& s = m_scene;
    Noise noise(exposure.seed);
    fm::Bitmap32 bitmap;
    bitmap.SetSize(s.width, s.height);
    uint32_t* pixel = bitmap.Bits();
    const double edge = 1.5;
    for (int y = 0; y < s.height; ++y) {
        // Soft-edged slit across the rows: about 1 inside, 0.5 at each edge, centred on `row`.
        const double slit = 0.5 * (std::erf((y - s.row + s.slitHalfHeight) / edge) -
                                   std::erf((y - s.row - s.slitHalfHeight) / edge));
        for (int x = 0; x < s.width; ++x) {
            // The black level rises across the width from 0.7 to nearly 1.3 times blackLevel.
            const double offset = s.blackLevel * (0.7 + 0.6 * x / s.width);
            uint32_t color = 0xFF000000u;
            for (int c = 0; c < 3; ++c) {
                const double light = columns[static_cast<size_t>(x)][c] * slit;
                // With shot noise, its variance adds shotNoise per unit of light to the read
                // noise's variance; without it, only read noise applies.
                const double sigma = exposure.shotNoise > 0
                                         ? std::sqrt(exposure.readNoise * exposure.readNoise +
                                                     exposure.shotNoise * std::max(light, 0.0))
                                         : exposure.readNoise;
                const double value = light + offset + sigma * noise.Next();
                // Red goes to bits 16-23, green to 8-15 and blue to 0-7 over opaque alpha; pixels
                // are written in row order through Bits().
                color |= toCode(value) << (16 - 8 * c);
            }
            *pixel++ = color;
        }
    }
    return bitmap;
}

std::vector<std::string> LightPhotoRenderer::LineSettings(int width) const
{
    const LightScene& s = m_scene;
    // The line runs along the spectrum's row from the first to the last column with their
    // wavelengths, the given width, weights 0.3 / 0.5 / 0.2 and EditLim 10; each field becomes a
    // pair such as "--set" "EditXS=40".
    const std::vector<std::pair<const char*, double>> fields = {{"EditXS", s.firstColumn},
                                                                {"EditYS", s.row},
                                                                {"EditXE", s.lastColumn},
                                                                {"EditYE", s.row},
                                                                {"EditLS", s.firstWavelength},
                                                                {"EditLE", s.lastWavelength},
                                                                {"EditWidth", width},
                                                                {"EditR", 0.3},
                                                                {"EditG", 0.5},
                                                                {"EditB", 0.2},
                                                                {"EditLim", 10}};
    std::vector<std::string> args;
    for (const auto& [key, value] : fields) {
        args.push_back("--set");
        args.push_back(std::string(key) + "=" + number(value));
    }
    return args;
}

} // namespace fmtest
