#pragma once

// Photos of lamp spectra rendered from physics, for accuracy tests that need the true wavelength of every
// picture point: a transmission grating (d sin(theta_m) = m lambda - d sin(theta_i)) behind which a lens
// images the diffraction angle onto the sensor (pixel = f tan(angle - axis), optionally with the radial
// distortion of a curved lens), the band tilted in the picture,
// Gaussian line profiles blurred by the slit image, three overlapping camera channel responses, sRGB
// encoding, sensor noise, 8-bit rounding and optionally JPEG.
#include "measure/params/TMeasureParams.h"
#include "measure/raster/Bitmap32.h"

#include <cstdint>
#include <vector>

namespace fmtest {

// One emission line or band (or, for an absorption spectrum, one dip).
struct SpectralFeature {
    double Wavelength = 0; // nm, centre
    double Strength = 0;   // emission: power (area under the spectrum); absorption: depth at the centre, 0..1
    double Fwhm = 0.05;    // nm, the feature's own width before the instrument blurs it
};

struct LampSpectrum {
    std::vector<SpectralFeature> Features;
    double Continuum = 0;    // emission: flat background power per nm
    bool Absorption = false; // then the features are dips in a 5800 K black body
};

LampSpectrum FluorescentLamp(); // tri-phosphor compact fluorescent: mercury, europium, terbium, blue band
LampSpectrum MercuryLamp();
LampSpectrum Sunlight();
// Sunlight as a small spectroscope shows it (about 1.5 nm resolution): the strong Fraunhofer lines (G, F, b,
// D, C, the A and B bands, H and K) a good deal deeper than the crowd of weak iron and calcium dips around
// them, which `weakDepth` (0..1, about 0.15 leaves them 5-10 % deep) sets; the strong ones scale with it.
LampSpectrum FieldSunlight(double weakDepth);
// Equal narrow lines every `spacing` nm from `first` to `last`: a check lamp with many known lines.
LampSpectrum LineComb(double first, double last, double spacing);
// Equal narrow lines at these wavelengths (emission), or dips of this depth (absorption, in a black body).
LampSpectrum LinesAt(const std::vector<double>& wavelengths, bool absorption = false, double depth = 0.08,
                     double fwhm = 0.05);

struct SpectrographSetup {
    double GrooveDensity = 1000; // lines per mm
    int Order = 1;
    double IncidenceDegrees = 0;
    double FocalPixels = 1700;    // lens focal length in pixels
    double AxisWavelength = 550;  // wavelength on the lens axis
    double TiltDegrees = 0;       // of the dispersion direction against the picture's x axis
    double SlitPixels = 3;        // FWHM of the slit image on the sensor (instrument blur)
    double BandHeight = 40;       // pixels across the band
    double FirstWavelength = 370; // the picture spans at least this range
    double LastWavelength = 730;
    double Margin = 30; // pixels around the band
    // Radial distortion of a curved lens along the band (which runs through the lens axis): light at
    // t = tan(angle - axis) lands f t (1 + LensDistortion t^2) from the axis; negative bends like a barrel.
    double LensDistortion = 0;
};

// Linear channel responses: a camera's overlapping bell curves, or a webcam's, whose red channel sees much
// of the green, whose blue is weak and whose infrared filter cuts red off early.
enum class ChannelResponses { Camera, Webcam };

struct CameraSetup {
    double Peak = 0.85;        // the brightest channel value of the band, linear, 1 = full scale; above 1 the
                               // brightest lines clip at 255
    double BlackLevel = 0.004; // linear
    double ReadNoise = 0.002;  // linear, standard deviation
    double ShotNoise = 0.01;   // standard deviation at full scale, growing with the square root of the signal
    bool Jpeg = false;
    int JpegQuality = 90;
    uint64_t Seed = 1;
    double Blooming = 0; // fraction of the charge above full scale that spills into the pixels above
                         // and below (a sensor's bleeding column)
    ChannelResponses Responses = ChannelResponses::Camera;
    // The camera's processing after the sensor clipped (white balance, colour matrix) scales each channel by
    // this: below 1 a clipped pixel reads below 255, and nothing in the picture marks it as clipped.
    double ProcessingGain = 1;
};

class LampPhotoRenderer {
public:
    explicit LampPhotoRenderer(const SpectrographSetup& setup);

    fm::Bitmap32 Render(const LampSpectrum& spectrum, const CameraSetup& camera) const;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // The true wavelength of light landing at a picture point.
    double WavelengthAt(double x, double y) const;
    // The picture point of a wavelength on the band's centre line, `across` pixels off it.
    void PointOf(double wavelength, double& x, double& y, double across = 0) const;
    // Pixels per nanometre at a wavelength.
    double Dispersion(double wavelength) const;
    // The fractional step of a measurement line whose nominal position (the start, plus step / StepCount of
    // the way to the end) shows `wavelength`; NaN when the line does not reach it.
    double StepOf(const fm::TMeasureParams& line, double wavelength) const;

private:
    double alongOf(double wavelength) const; // pixels from the band's centre point, along the band
    double wavelengthOfAlong(double along) const;
    double wavelengthAtStep(const fm::TMeasureParams& line, double step) const;

    SpectrographSetup m_setup;
    double m_spacing;   // groove spacing, nm
    double m_axisAngle; // diffraction angle on the lens axis
    double m_cos, m_sin;
    double m_centerX, m_centerY;
    int m_width = 0, m_height = 0;
};

} // namespace fmtest
