#pragma once

// Photos of a lamp's spectrum as a camera takes them, rendered from physics written here: a black-body lamp
// seen through a slit and a linearly dispersing grating, a lens that blurs each wavelength's image, an
// optional filter with absorption bands of known depth, three camera channel responses, ambient stray light
// with a gradient across the picture, the sensor's black level, shot and read noise, the sRGB transfer
// function and rounding to 8 bits. The renderer knows the true transmittance at every column.
#include "measure/params/TMeasureParams.h"
#include "measure/profile/Series.h"
#include "measure/raster/Bitmap32.h"

#include <array>
#include <cstdint>

namespace fmtest {

struct AbsorptionBand {
    double centre = 0; // nm
    double sigma = 0;  // nm
    double depth = 0;  // fraction absorbed at the centre
};

struct FilterScene {
    int width = 720;
    int height = 160;
    // The spectrum runs along `row` from `firstColumn` (at `firstWavelength`) to `lastColumn`.
    double row = 80;
    double firstColumn = 40;
    double lastColumn = 680;
    double firstWavelength = 400; // nm
    double lastWavelength = 700;
    double slitHalfHeight = 30; // px, with soft edges
    double lensBlur = 1.2;      // px, sigma of the line spread along the spectrum
    double lampKelvin = 2850;
    // Linear light (full scale 1) of the brightest channel at the lamp's brightest column.
    double exposure = 0.8;
    // Filter: T = clear x product of (1 - depth x Gaussian band).
    double clear = 0.92;
    std::array<AbsorptionBand, 3> bands{{{480, 14, 0.55}, {565, 18, 0.8}, {640, 12, 0.45}}};
    double blackLevel = 0.02;     // linear, added to every pixel before encoding
    double strayLight = 0.03;     // linear ambient light at the picture's top left corner
    double strayGradientX = 1.5;  // relative rise of the stray light across the width
    double strayGradientY = -0.4; // and down the height
    double readNoise = 0.003;     // linear sigma
    double shotNoise = 0.0002;    // variance per unit of linear signal
};

class FilterPhotoRenderer {
public:
    explicit FilterPhotoRenderer(FilterScene scene = {});

    const FilterScene& Scene() const { return m_scene; }

    // The lamp through the slit alone, the lamp through the filter, and the lamp switched off (stray light
    // and black level only). Each with its own noise from `seed`.
    fm::Bitmap32 Lamp(uint64_t seed) const;
    fm::Bitmap32 Filtered(uint64_t seed) const;
    fm::Bitmap32 Dark(uint64_t seed) const;

    double WavelengthAtColumn(double column) const;
    double Transmittance(double wavelength) const;
    // The noise-free light of the lamp photo weighted 0.3 / 0.5 / 0.2 over the channels, without stray light
    // and black level, at a column on the spectrum's row.
    double LampLight(double column) const;

    // Linear light per channel (red, green, blue) at a column on the slit's centre line, before stray light:
    // what the sensor's channels receive there, on the scale where the lamp's brightest channel reaches the
    // exposure.
    std::array<double, 3> ChannelLight(double column, bool filtered) const
    {
        return spectrumAt(column, filtered);
    }

    // The measurement line along the spectrum's row with the default weights, `width` pixels wide, and
    // the wavelengths of the two ends.
    fm::TMeasureParams Line(float width) const;

    // The share of the slit's light that reaches row y: soft edges, a little darker towards them.
    double SlitLight(int y) const;
    // The linear ambient light at a pixel, before its tint.
    double StrayLight(int x, int y) const;

private:
    enum class Light { Lamp, Filtered, Off };
    fm::Bitmap32 render(Light light, uint64_t seed) const;
    // Linear light per channel (red, green, blue) at a column on the slit's centre line, before stray light.
    std::array<double, 3> spectrumAt(double column, bool filtered) const;

    FilterScene m_scene;
    double m_scale = 1; // makes the lamp's brightest channel reach the exposure
};

// The error of a transmittance curve (relative values in %, along `line`) against the renderer's truth over
// the well-lit range (the lamp above 20 % of its peak).
struct TransmittanceError {
    double rms = 0;
    double worst = 0;
    int points = 0;
};
TransmittanceError TransmittanceAgainstTruth(const FilterPhotoRenderer& renderer,
                                             const fm::TMeasureParams& line, const fm::Series& relative);

} // namespace fmtest
