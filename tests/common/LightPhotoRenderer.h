#pragma once

// Photos of a light's spectrum as a camera behind a grating takes them, rendered from physics written here:
// any spectral power distribution seen through a slit and a linearly dispersing grating, a lens that blurs
// each wavelength's image, three overlapping camera channel responses that fall off towards both ends of the
// visible range, the camera's black offset, sensor noise, the sRGB transfer function and rounding to 8 bits.
// Each photo is its own exposure: its own brightness, noise and seed, as the lamp, the reference and the
// dark picture are taken one after another. The truth is the light's own spectrum.
#include "measure/raster/Bitmap32.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fmtest {

struct LightScene {
    int width = 900;
    int height = 60;
    // The spectrum runs along `row` from `firstColumn` (at `firstWavelength`) to `lastColumn`.
    double row = 30;
    double firstColumn = 50;
    double lastColumn = 850;
    double firstWavelength = 380; // nm
    double lastWavelength = 780;
    double slitHalfHeight = 14; // px, flat with soft edges
    double lensBlur = 1.0;      // px, sigma of the line spread along the spectrum
    // Linear light (full scale 1) of the brightest channel at the brightest column.
    double exposure = 0.85;
    double readNoise = 0.002; // linear sigma
    // Linear light that every photo carries whatever its exposure, the light on or off: what the
    // development leaves of the sensor's offset. It rises across the picture from 0.7 to 1.3 times this
    // value, the same in every photo, so that only a dark picture takes it away.
    double blackLevel = 0;
};

// One photo's exposure: time and gain, as the brightness they give and the noise that comes with the gain.
struct Exposure {
    // Linear light (full scale 1) of the brightest channel at the brightest column.
    double level = 0.85;
    double readNoise = 0.002; // linear sigma
    double shotNoise = 0;     // variance per unit of linear signal
    uint64_t seed = 1;
};

class LightPhotoRenderer {
public:
    explicit LightPhotoRenderer(LightScene scene = {});

    const LightScene& Scene() const { return m_scene; }

    // The photo of a light whose spectral power (any unit) is `power`, exposed so that its brightest channel
    // reaches the scene's exposure; its own noise from `seed`.
    fm::Bitmap32 Photo(const std::function<double(double)>& power, uint64_t seed) const;
    // The same with an exposure of its own.
    fm::Bitmap32 Photo(const std::function<double(double)>& power, const Exposure& exposure) const;
    // The dark picture: the light off, only the black offset and the noise of `exposure` (its level unused).
    fm::Bitmap32 DarkPhoto(const Exposure& exposure) const;

    // The fields of the measurement line along the spectrum's row, `width` pixels wide, 0.3 / 0.5 / 0.2
    // weights and the limit at 10 %, as --set arguments.
    std::vector<std::string> LineSettings(int width) const;

private:
    // Each column's linear light per channel, the brightest channel at the brightest column scaled to
    // `level`.
    std::vector<std::array<double, 3>> columnLight(const std::function<double(double)>& power,
                                                   double level) const;
    fm::Bitmap32 picture(const std::vector<std::array<double, 3>>& columns, const Exposure& exposure) const;

    LightScene m_scene;
};

// CIE illuminant A is Planck's law at 2848 K with the second radiation constant of its time, 1.435e7 nm K;
// BlackBody uses today's 1.4388e7, so a halogen lamp that is illuminant A has this temperature.
constexpr double kIlluminantAKelvin = 2848 * 1.4388 / 1.435;

// Relative spectral powers of lamps to photograph, wavelength in nm.
// A black body (Planck's law) at `kelvin`.
double BlackBody(double nm, double kelvin);
// A warm white LED: a blue InGaN line and a broad yellow-red phosphor band.
double WarmWhiteLed(double nm);

} // namespace fmtest
