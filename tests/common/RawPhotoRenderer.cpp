#include "RawPhotoRenderer.h"

#include "measure/raster/Mosaic.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

namespace fmtest {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr std::array<double, 3> kAmbientTint = {1.0, 0.85, 0.65};

double normal(std::mt19937_64& engine)
{
    const double u1 = (static_cast<double>(engine() >> 11) + 1) * 0x1p-53;
    const double u2 = static_cast<double>(engine() >> 11) * 0x1p-53;
    return std::sqrt(-2 * std::log(u1)) * std::cos(2 * kPi * u2);
}

// A camera's tone curve: a lifted toe and a rolled-off shoulder, far from sRGB's power law.
double toneCurve(double light)
{
    const double x = std::clamp(light, 0.0, 1.0);
    const double shoulder = 1 - std::exp(-3.2 * x);
    return std::pow(shoulder / (1 - std::exp(-3.2)), 0.8);
}

} // namespace

RawPhotoRenderer::RawPhotoRenderer(FilterScene scene, RawSensor sensor) : m_physics(scene), m_sensor(sensor)
{
}

std::vector<std::array<double, 3>> RawPhotoRenderer::light(SceneLight which, uint64_t seed) const
{
    const FilterScene& s = m_physics.Scene();
    std::vector<std::array<double, 3>> columns(static_cast<size_t>(s.width));
    if (which != SceneLight::Off)
        for (int x = 0; x < s.width; ++x)
            columns[size_t(x)] = m_physics.ChannelLight(x, which == SceneLight::Filtered);
    std::mt19937_64 engine(seed);
    std::vector<std::array<double, 3>> pixels;
    pixels.reserve(size_t(s.width) * size_t(s.height));
    for (int y = 0; y < s.height; ++y) {
        const double slit = m_physics.SlitLight(y);
        for (int x = 0; x < s.width; ++x) {
            const double stray = m_physics.StrayLight(x, y);
            std::array<double, 3> pixel{};
            for (int c = 0; c < 3; ++c) {
                const double signal = columns[size_t(x)][size_t(c)] * slit + stray * kAmbientTint[size_t(c)];
                const double sigma =
                    std::sqrt(s.readNoise * s.readNoise + s.shotNoise * std::max(signal, 0.0));
                pixel[size_t(c)] = signal + sigma * normal(engine);
            }
            pixels.push_back(pixel);
        }
    }
    return pixels;
}

std::vector<uint16_t> RawPhotoRenderer::Photosites(SceneLight which, uint64_t seed) const
{
    const FilterScene& s = m_physics.Scene();
    const std::vector<std::array<double, 3>> pixels = light(which, seed);
    std::vector<uint16_t> photosites;
    photosites.reserve(pixels.size());
    const double range = double(m_sensor.white) - m_sensor.black;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            const int color = m_sensor.pattern[size_t((y % 2) * 2 + x % 2)];
            const double value =
                m_sensor.black + range * pixels[size_t(y) * size_t(s.width) + size_t(x)][size_t(color)];
            photosites.push_back(
                static_cast<uint16_t>(std::clamp(std::nearbyint(value), 0.0, double(m_sensor.white))));
        }
    return photosites;
}

DngPicture RawPhotoRenderer::Dng(SceneLight which, uint64_t seed) const
{
    DngPicture dng;
    dng.width = m_physics.Scene().width;
    dng.height = m_physics.Scene().height;
    dng.photosites = Photosites(which, seed);
    dng.pattern = m_sensor.pattern;
    dng.black = {m_sensor.black, m_sensor.black, m_sensor.black, m_sensor.black};
    dng.white = m_sensor.white;
    return dng;
}

fm::Bitmap32 RawPhotoRenderer::RawPicture(SceneLight which, uint64_t seed) const
{
    const FilterScene& s = m_physics.Scene();
    auto values = std::make_shared<std::vector<uint16_t>>(Photosites(which, seed));
    fm::MosaicLayout layout;
    for (size_t i = 0; i < 4; ++i) {
        layout.colors[i] = static_cast<fm::MosaicColor>(m_sensor.pattern[i]);
        layout.black[i] = m_sensor.black;
    }
    layout.white = m_sensor.white;
    fm::Bitmap32 picture;
    picture.SetSize(s.width, s.height);
    picture.SetRawMosaic(std::make_shared<const fm::Mosaic>(s.width, s.height, values->data(),
                                                            size_t(s.width), layout, values));
    return picture;
}

fm::Bitmap32 RawPhotoRenderer::CameraPicture(SceneLight which, uint64_t seed) const
{
    const FilterScene& s = m_physics.Scene();
    const std::vector<std::array<double, 3>> pixels = light(which, seed);
    // White balance for the lamp: its brightest column grey.
    std::array<double, 3> lamp{};
    for (int x = 0; x < s.width; ++x) {
        const std::array<double, 3> column = m_physics.ChannelLight(x, false);
        for (size_t c = 0; c < 3; ++c)
            lamp[c] += column[c];
    }
    const double greenGain = 1.0;
    const std::array<double, 3> gains = {greenGain * lamp[1] / lamp[0], greenGain,
                                         greenGain * lamp[1] / lamp[2]};
    fm::Bitmap32 picture;
    picture.SetSize(s.width, s.height);
    uint32_t* out = picture.Bits();
    for (const std::array<double, 3>& pixel : pixels) {
        uint32_t color = 0xFF000000u;
        for (size_t c = 0; c < 3; ++c) {
            const double code = std::nearbyint(255 * toneCurve((pixel[c] + s.blackLevel) * gains[c]));
            color |= static_cast<uint32_t>(std::clamp(code, 0.0, 255.0)) << (16 - 8 * c);
        }
        *out++ = color;
    }
    return picture;
}

} // namespace fmtest
