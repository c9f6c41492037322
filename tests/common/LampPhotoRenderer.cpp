/*
 * Builds test spectra (emission lines, phosphor bands, continua, or absorption dips in a black
 * body) and renders them as photos taken through a grating spectrograph. The constructor fixes the
 * geometry once: groove spacing, the diffraction angle on the lens axis, the band's tilt and the
 * picture size that holds it. alongOf, wavelengthOfAlong, WavelengthAt, PointOf, Dispersion and
 * StepOf all use that geometry, so tests can ask for the true wavelength at any point. Render
 * spreads the spectrum into a one-dimensional table of light along the band, samples it for every
 * pixel, then applies exposure, blooming, noise, sRGB encoding, 8-bit rounding and optionally a
 * JPEG round trip.
 */
#include "LampPhotoRenderer.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace fmtest {

namespace {

constexpr double kPi = 3.14159265358979323846;
// FWHM divided by sigma for a Gaussian, 2 sqrt(2 ln 2); every width given as a FWHM goes through
// it, so the default 3 px slit image has sigma 1.27 px.
constexpr double kFwhmPerSigma = 2.3548200450309493;
constexpr int kTableSteps = 8;    // table samples per pixel along the band
// Each pixel is averaged over 4 x 4 points at offsets -0.375, -0.125, 0.125 and 0.375 px from its
// centre.
constexpr int kSubsamples = 4;    // per pixel and direction
constexpr double kSliceNm = 0.05; // resolution of continuous spectra
// Emission features narrower than this skip the slice loop and are added once with their own width
// in pixels, because slices 0.05 nm apart cannot sample a narrower profile.
constexpr double kNarrowNm = 0.5; // emission features narrower than this are rendered as one slice

// Unnormalised bell curve, 1 at the centre; callers multiply in their own heights or area factors.
double gauss(double x, double centre, double sigma)
{
    const double z = (x - centre) / sigma;
    return std::exp(-0.5 * z * z);
}

// Linear channel responses of a colour camera (red, green, blue), peak about 1: overlapping bell curves,
// with red's small violet lobe that makes 405 nm look purple.
std::array<double, 3> cameraResponse(double wavelength)
{
    return {0.95 * gauss(wavelength, 600, 32) + 0.10 * gauss(wavelength, 415, 18),
            gauss(wavelength, 535, 36) + 0.04 * gauss(wavelength, 450, 30),
            gauss(wavelength, 455, 26) + 0.05 * gauss(wavelength, 525, 40)};
}

// The infrared cut is a logistic step, 0.5 at 655 nm and about 0.12 at 671 nm; it applies to red
// and green only, and blue goes without it.
std::array<double, 3> webcamResponse(double wavelength)
{
    const double infraredCut = 1 / (1 + std::exp((wavelength - 655) / 8));
    return {infraredCut * (0.9 * gauss(wavelength, 595, 40) + 0.3 * gauss(wavelength, 535, 28) +
                           0.06 * gauss(wavelength, 410, 15)),
            infraredCut * (gauss(wavelength, 530, 42) + 0.12 * gauss(wavelength, 610, 30)),
            0.7 * gauss(wavelength, 460, 32) + 0.12 * gauss(wavelength, 530, 40)};
}

std::array<double, 3> response(double wavelength, ChannelResponses responses)
{
    // Any value other than Webcam gives the camera curves.
    return responses == ChannelResponses::Webcam ? webcamResponse(wavelength) : cameraResponse(wavelength);
}

// Spectral radiance of a black body, relative.
double blackBody(double wavelength, double kelvin)
{
    // Relative to the value at 500 nm, so only ratios between wavelengths matter; expm1 keeps
    // precision when x is small.
    const double x = 1.4387769e7 / (wavelength * kelvin); // hc / (lambda k T), lambda in nm
    return std::pow(wavelength / 500.0, -5) / std::expm1(x);
}

// splitmix64 with Box-Muller: deterministic normal deviates.
class Normal {
public:
    // The same seed always gives the same sequence of deviates, so a render can be repeated
    // exactly.
    explicit Normal(uint64_t seed) : m_state(seed) {}
    double Next()
    {
        // Box-Muller yields two deviates per pair of uniforms; the sine one is kept and returned
        // on the next call.
        if (m_has) {
            m_has = false;
            return m_spare;
        }
        double u1 = uniform(), u2 = uniform();
        // u1 = 0 would make the log infinite, so it is drawn again; u2 may be 0.
        while (u1 <= 0)
            u1 = uniform();
        const double r = std::sqrt(-2 * std::log(u1));
        m_spare = r * std::sin(2 * kPi * u2);
        m_has = true;
        return r * std::cos(2 * kPi * u2);
    }

private:
    double uniform()
    {
        // One splitmix64 step: advance the state by a fixed increment, then mix; the top 53 bits
        // divided by 2^53 give a uniform value in [0, 1).
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return static_cast<double>(z >> 11) / 9007199254740992.0;
    }
    uint64_t m_state;
    double m_spare = 0;
    bool m_has = false;
};

double encodeSrgb(double linear)
{
    // The sRGB transfer function: linear below 0.0031308, a 1/2.4 power above; callers clamp the
    // code to 0..255 afterwards.
    return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

fm::Bitmap32 jpegRoundTrip(const fm::Bitmap32& bitmap, int quality)
{
    // Encodes to JPEG in memory with Qt and decodes again, so the test sees the compression
    // artefacts a saved file would carry; it throws when Qt's image plugins cannot write or read
    // JPG.
    QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            image.setPixel(x, y, bitmap.Pixel(x, y));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPG", quality))
        throw std::runtime_error("JPEG encoder missing");
    QImage decoded;
    if (!decoded.loadFromData(bytes, "JPG"))
        throw std::runtime_error("JPEG decoder missing");
    decoded = decoded.convertToFormat(QImage::Format_RGB32);
    fm::Bitmap32 result;
    result.SetSize(decoded.width(), decoded.height());
    for (int y = 0; y < decoded.height(); ++y)
        for (int x = 0; x < decoded.width(); ++x)
            result.SetPixel(x, y, decoded.pixel(x, y) | 0xFF000000u);
    return result;
}

} // namespace

LampSpectrum FluorescentLamp()
{
    // Tri-phosphor lamp: terbium's green lines crowd mercury's 546 nm line from the left, europium's red
    // line at 611.6 nm is the brightest.
    LampSpectrum lamp;
    lamp.Continuum = 0.002;
    // Entries with two values are narrow lines (default Fwhm 0.05 nm, added as single slices); a
    // third value is the width in nm, so the 450 nm entry is a 50 nm wide band spread over the
    // continuous slices.
    lamp.Features = {
        {404.656, 0.8},    {407.783, 0.06}, {435.833, 2.0},    {450, 3.0, 50},    // Hg, blue phosphor band
        {487.7, 1.0, 2.5}, {490.5, 0.4, 3}, {542.5, 1.8, 1.3}, {544.9, 0.7, 1.6}, // Tb
        {548.5, 0.2, 2},   {546.074, 2.4},  {576.960, 0.3},    {579.066, 0.35},   // Tb, Hg
        {586, 0.35, 5},    {587.6, 0.2, 2}, {593.0, 0.25, 2},  {611.6, 4.0, 2.0}, // Tb, Eu
        {620, 0.3, 5},     {626.0, 0.5, 3}, {650.0, 0.2, 3},   {705.0, 0.3, 4},   // Tb, Eu
        {710.0, 0.2, 3},
    };
    return lamp;
}

LampSpectrum MercuryLamp()
{
    LampSpectrum lamp;
    lamp.Continuum = 0.001;
    // All lines keep the default 0.05 nm width, so each lands as one slice blurred only by the
    // slit.
    lamp.Features = {{404.656, 1.0}, {407.783, 0.1}, {435.833, 2.5},  {491.604, 0.05},
                     {546.074, 3.0}, {576.960, 0.6}, {579.066, 0.65}, {690.752, 0.03}};
    return lamp;
}

LampSpectrum Sunlight()
{
    LampSpectrum sun;
    sun.Absorption = true;
    // Strength is the depth at the centre and the third value the FWHM in nm; Render cuts these
    // dips into a 5800 K black body.
    sun.Features = {{393.366, 0.8, 1.5},  {396.847, 0.8, 1.5},  {430.78, 0.45, 1.0},  {438.355, 0.2, 0.3},
                    {486.134, 0.5, 0.8},  {495.761, 0.15, 0.3}, {516.733, 0.2, 0.3},  {517.270, 0.25, 0.3},
                    {518.362, 0.3, 0.4},  {527.039, 0.2, 0.3},  {532.804, 0.12, 0.3}, {588.995, 0.55, 0.35},
                    {589.592, 0.5, 0.35}, {610.0, 0.1, 0.3},    {627.7, 0.4, 1.5},    {656.281, 0.6, 0.7},
                    {686.719, 0.5, 1.5},  {759.370, 0.7, 2.0}};
    return sun;
}

LampSpectrum FieldSunlight(double weakDepth)
{
    // Weak lines of iron, calcium, titanium and telluric bands (not on any list), crowded as the sun's;
    // their own widths stand for the blends a low resolution makes of them.
    LampSpectrum sun;
    sun.Absorption = true;
    // Each weak depth varies by up to 15 % with the sine of the wavelength in nm, a fixed spread;
    // weakDepth 0.15 gives depths between 0.1275 and 0.1725, all 1 nm wide.
    for (double wavelength :
         {404.58, 407.17, 410.17, 422.67, 432.58, 434.05, 438.36, 440.48, 452.86, 466.81, 489.15, 492.05,
          495.76, 501.21, 522.72, 527.04, 532.80, 537.15, 540.58, 544.69, 553.83, 561.56, 571.20, 610.27,
          612.22, 616.22, 627.70, 630.25, 643.91, 649.50, 667.80, 718.50, 723.00, 727.00})
        sun.Features.push_back({wavelength, weakDepth * (1 + 0.15 * std::sin(wavelength)), 1.0});
    // The strong lines in depth relative to the weak ones; b is three lines, D two, A and B bands.
    const double strong = std::min(1.0, weakDepth * 2.5);
    // strong is 2.5 times weakDepth capped at 1 (0.15 gives 0.375; 0.4 or more gives 1), while H,
    // K and the A band keep fixed depths. Render subtracts overlapping dips together and clamps
    // the transmission at 0.
    const SpectralFeature lines[] = {
        {393.366, 0.8, 1.8},    {396.847, 0.75, 1.5},        {430.78, strong, 1.0},
        {486.134, strong, 0.9}, {516.73, strong * 0.7, 0.5}, {517.27, strong * 0.8, 0.5},
        {518.362, strong, 0.5}, {588.995, strong, 0.4},      {589.592, strong * 0.9, 0.4},
        {656.281, strong, 0.9}, {686.719, strong, 1.5},      {759.370, 0.7, 2.5}};
    sun.Features.insert(sun.Features.end(), std::begin(lines), std::end(lines));
    return sun;
}

LampSpectrum LineComb(double first, double last, double spacing)
{
    LampSpectrum comb;
    // The 1e-9 tolerance keeps `last` in the comb when repeated additions of spacing land just
    // above it; 400 to 700 every 50 nm gives 7 lines.
    for (double wavelength = first; wavelength <= last + 1e-9; wavelength += spacing)
        comb.Features.push_back({wavelength, 1.0});
    return comb;
}

LampSpectrum LinesAt(const std::vector<double>& wavelengths, bool absorption, double depth, double fwhm)
{
    LampSpectrum lamp;
    lamp.Absorption = absorption;
    for (double wavelength : wavelengths)
        lamp.Features.push_back({wavelength, absorption ? depth : 1.0, fwhm});
    return lamp;
}

LampPhotoRenderer::LampPhotoRenderer(const SpectrographSetup& setup) : m_setup(setup)
{
    // Lines per mm to groove spacing in nm: 1 mm is 1e6 nm, so 1000 lines/mm gives 1000 nm.
    m_spacing = 1e6 / setup.GrooveDensity;
    const double sinIncidence = std::sin(setup.IncidenceDegrees * kPi / 180);
    // Grating equation for the axis wavelength; with the defaults sin = 0.55, about 33.4 degrees,
    // and every along position is measured from this angle.
    m_axisAngle = std::asin(setup.Order * setup.AxisWavelength / m_spacing - sinIncidence);
    m_cos = std::cos(setup.TiltDegrees * kPi / 180);
    m_sin = std::sin(setup.TiltDegrees * kPi / 180);
    // The band's ends and half-height, each widened by Margin, form a rectangle; its four corners,
    // rotated by the tilt, bound the picture.
    const double first = alongOf(setup.FirstWavelength) - setup.Margin;
    const double last = alongOf(setup.LastWavelength) + setup.Margin;
    const double across = setup.BandHeight / 2 + setup.Margin;
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    for (double a : {first, last})
        for (double s : {-across, across}) {
            const double x = a * m_cos - s * m_sin, y = a * m_sin + s * m_cos;
            minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y),
            maxY = std::max(maxY, y);
        }
    // Shifting by the lowest corner puts it at pixel 0, so m_centerX/Y is where the axis
    // wavelength lies on the centre line; the +1 keeps the far corner inside the last pixel.
    m_centerX = -minX;
    m_centerY = -minY;
    m_width = static_cast<int>(std::ceil(maxX - minX)) + 1;
    m_height = static_cast<int>(std::ceil(maxY - minY)) + 1;
}

double LampPhotoRenderer::alongOf(double wavelength) const
{
    const double sinIncidence = std::sin(m_setup.IncidenceDegrees * kPi / 180);
    // Beyond the grating's reach the asin argument exceeds 1 and gives NaN, which addSlice skips.
    // With the defaults 650 nm diffracts at 40.5 degrees; tan of the 7.2 degrees off the axis is
    // 0.126, about 214 px from the centre.
    const double angle = std::asin(m_setup.Order * wavelength / m_spacing - sinIncidence);
    const double t = std::tan(angle - m_axisAngle);
    return m_setup.FocalPixels * t * (1 + m_setup.LensDistortion * t * t);
}

double LampPhotoRenderer::wavelengthOfAlong(double along) const
{
    const double sinIncidence = std::sin(m_setup.IncidenceDegrees * kPi / 180);
    // t (1 + k t^2) = along / f by Newton's method: the distortion is small, so the plain lens's t is close.
    const double target = along / m_setup.FocalPixels, k = m_setup.LensDistortion;
    // Without distortion t = along / f exactly and the loop is skipped; otherwise each Newton step
    // divides by the derivative 1 + 3 k t^2, at most 50 times.
    double t = target;
    for (int i = 0; i < 50 && k != 0; ++i)
        t -= (t * (1 + k * t * t) - target) / (1 + 3 * k * t * t);
    const double angle = m_axisAngle + std::atan(t);
    // The grating equation solved for the wavelength: lambda = d / m (sin theta + sin incidence).
    return m_spacing / m_setup.Order * (std::sin(angle) + sinIncidence);
}

double LampPhotoRenderer::WavelengthAt(double x, double y) const
{
    // Only the component along the band counts, so every point on a line across the band shows the
    // same wavelength.
    return wavelengthOfAlong((x - m_centerX) * m_cos + (y - m_centerY) * m_sin);
}

void LampPhotoRenderer::PointOf(double wavelength, double& x, double& y, double across) const
{
    const double a = alongOf(wavelength);
    // Rotates (along, across) by the tilt and shifts by the centre point, the inverse of the
    // projection in WavelengthAt.
    x = m_centerX + a * m_cos - across * m_sin;
    y = m_centerY + a * m_sin + across * m_cos;
}

double LampPhotoRenderer::Dispersion(double wavelength) const
{
    // Central difference of alongOf over +-0.001 nm; with the defaults about 2.04 px/nm at 550 nm
    // (f / (d cos theta) = 1700 / 835).
    const double h = 1e-3;
    return (alongOf(wavelength + h) - alongOf(wavelength - h)) / (2 * h);
}

double LampPhotoRenderer::wavelengthAtStep(const fm::TMeasureParams& line, double step) const
{
    // Step 0 is the line's start and StepCount its end; positions between are interpolated
    // linearly in double.
    const double f = step / line.StepCount;
    return WavelengthAt(line.XS + f * (static_cast<double>(line.XE) - line.XS),
                        line.YS + f * (static_cast<double>(line.YE) - line.YS));
}

double LampPhotoRenderer::StepOf(const fm::TMeasureParams& line, double wavelength) const
{
    double low = 0, high = line.StepCount;
    const double first = wavelengthAtStep(line, low), last = wavelengthAtStep(line, high);
    // Both ends on the same side of the wavelength means the line never shows it.
    if ((first - wavelength) * (last - wavelength) > 0)
        return std::nan("");
    // The wavelength rises or falls steadily along a line that runs along the band.
    const bool rising = last > first;
    // Bisection keeps the wavelength between those at low and high; 60 halvings shrink the
    // interval by a factor of 2^60.
    for (int i = 0; i < 60; ++i) {
        const double middle = (low + high) / 2;
        ((wavelengthAtStep(line, middle) < wavelength) == rising ? low : high) = middle;
    }
    return (low + high) / 2;
}

fm::Bitmap32 LampPhotoRenderer::Render(const LampSpectrum& spectrum, const CameraSetup& camera) const
{
    // Light per pixel of length along the band, per channel, on a fine table; every slice of the spectrum
    // lands as the slit's Gaussian image at the place of its own wavelength and counts with the camera's
    // response at that wavelength.
    const double tableFirst = -std::hypot(m_width, m_height) - 10;
    const double tableLast = -tableFirst;
    const size_t tableSize = static_cast<size_t>((tableLast - tableFirst) * kTableSteps) + 2;
    std::vector<std::array<double, 3>> table(tableSize, {0, 0, 0});
    const double slitSigma = m_setup.SlitPixels / kFwhmPerSigma;
    const auto addSlice = [&](double wavelength, double power, double extraSigma) {
        // Written as !(power > 0) so NaN power is skipped too.
        if (!(power > 0))
            return;
        const double centre = alongOf(wavelength);
        if (!std::isfinite(centre))
            return;
        // Slit blur and the feature's own width in pixels add in quadrature.
        const double sigma = std::hypot(slitSigma, extraSigma);
        const std::array<double, 3> r = response(wavelength, camera.Responses);
        // Normalised so the Gaussian's area along the table equals power: the blur spreads the
        // slice's light without changing its total.
        const double norm = power / (sigma * std::sqrt(2 * kPi));
        // Only +-6 sigma is filled, clamped to the table's ends.
        const long from = std::max(0L, static_cast<long>((centre - 6 * sigma - tableFirst) * kTableSteps));
        const long to = std::min(static_cast<long>(tableSize) - 1,
                                 static_cast<long>((centre + 6 * sigma - tableFirst) * kTableSteps) + 1);
        for (long i = from; i <= to; ++i) {
            const double g = norm * gauss(tableFirst + static_cast<double>(i) / kTableSteps, centre, sigma);
            for (int c = 0; c < 3; ++c)
                table[static_cast<size_t>(i)][static_cast<size_t>(c)] += g * r[static_cast<size_t>(c)];
        }
    };
    // Slices run 40 nm past the setup's range so light from just outside still spills into the
    // band's ends.
    const double low = m_setup.FirstWavelength - 40, high = m_setup.LastWavelength + 40;
    for (double wavelength = low; wavelength <= high; wavelength += kSliceNm) {
        double density = 0;
        if (spectrum.Absorption) {
            double transmitted = 1;
            for (const SpectralFeature& f : spectrum.Features)
                transmitted -= f.Strength * gauss(wavelength, f.Wavelength, f.Fwhm / kFwhmPerSigma);
            // Dips subtract from 1 and add up where they overlap; the clamp keeps deep overlapping
            // dips from making negative light.
            density = blackBody(wavelength, 5800) * std::max(0.0, transmitted);
        } else {
            density = spectrum.Continuum;
            for (const SpectralFeature& f : spectrum.Features)
                if (f.Fwhm >= kNarrowNm) {
                    const double sigma = f.Fwhm / kFwhmPerSigma;
                    density +=
                        f.Strength / (sigma * std::sqrt(2 * kPi)) * gauss(wavelength, f.Wavelength, sigma);
                }
        }
        addSlice(wavelength, density * kSliceNm, 0);
    }
    // Narrow emission lines enter once at their exact wavelength, their width converted to pixels
    // by the dispersion: 0.05 nm FWHM at 2.04 px/nm is sigma 0.043 px beside the default slit's
    // 1.27 px.
    if (!spectrum.Absorption)
        for (const SpectralFeature& f : spectrum.Features)
            if (f.Fwhm < kNarrowNm)
                addSlice(f.Wavelength, f.Strength, f.Fwhm / kFwhmPerSigma * Dispersion(f.Wavelength));

    double brightest = 0;
    for (const auto& entry : table)
        brightest = std::max({brightest, entry[0], entry[1], entry[2]});
    // Scales the brightest channel anywhere in the table to camera.Peak; a spectrum without light
    // gives exposure 0 and a picture of black level and noise.
    const double exposure = brightest > 0 ? camera.Peak / brightest : 0;

    const double edge = 2.0; // pixels, softness of the band's edges
    // A top-hat of BandHeight blurred by a Gaussian of sigma `edge`: about 1 inside, 0.5 exactly
    // at s = +-h, falling to 0 a few pixels outside.
    const auto band = [&](double s) {
        const double h = m_setup.BandHeight / 2;
        return 0.5 *
               (std::erf((s + h) / (std::sqrt(2.0) * edge)) - std::erf((s - h) / (std::sqrt(2.0) * edge)));
    };
    const auto lookup = [&](double along, int c) {
        const double position = (along - tableFirst) * kTableSteps;
        // The index is clamped to 0..tableSize-2 so i + 1 stays in range; f interpolates linearly
        // between the two samples.
        const auto i = static_cast<size_t>(std::clamp(position, 0.0, static_cast<double>(tableSize - 2)));
        const double f = std::clamp(position - static_cast<double>(i), 0.0, 1.0);
        return table[i][static_cast<size_t>(c)] * (1 - f) + table[i + 1][static_cast<size_t>(c)] * f;
    };

    std::vector<std::array<double, 3>> linear(static_cast<size_t>(m_width) * static_cast<size_t>(m_height));
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) {
            std::array<double, 3> light = {0, 0, 0};
            for (int sy = 0; sy < kSubsamples; ++sy)
                for (int sx = 0; sx < kSubsamples; ++sx) {
                    // Subsample positions relative to the centre point, rotated by the tilt: along
                    // picks the table's light, across the band's weight.
                    const double px = x - m_centerX + (sx + 0.5) / kSubsamples - 0.5;
                    const double py = y - m_centerY + (sy + 0.5) / kSubsamples - 0.5;
                    const double along = px * m_cos + py * m_sin;
                    const double weight = band(-px * m_sin + py * m_cos);
                    for (int c = 0; c < 3; ++c)
                        light[static_cast<size_t>(c)] += weight * lookup(along, c);
                }
            // Averages the 16 subsamples, applies the exposure and adds the black level.
            for (int c = 0; c < 3; ++c)
                linear[static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)]
                      [static_cast<size_t>(c)] =
                          camera.BlackLevel +
                          exposure * light[static_cast<size_t>(c)] / (kSubsamples * kSubsamples);
        }
    if (camera.Blooming > 0) {
        // Spill is read from a copy, so light passed to a neighbour does not spill again. Each
        // channel's excess over full scale adds half of Blooming times it to the pixels directly
        // above and below, and the source keeps its value: 1.4 with Blooming 0.5 adds 0.1 to each.
        const std::vector<std::array<double, 3>> before = linear;
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                for (size_t c = 0; c < 3; ++c) {
                    const double excess = before[static_cast<size_t>(y) * static_cast<size_t>(m_width) +
                                                 static_cast<size_t>(x)][c] -
                                          1;
                    if (!(excess > 0))
                        continue;
                    for (int dy : {-1, 1})
                        if (y + dy >= 0 && y + dy < m_height)
                            linear[static_cast<size_t>(y + dy) * static_cast<size_t>(m_width) +
                                   static_cast<size_t>(x)][c] += 0.5 * camera.Blooming * excess;
                }
    }

    // Deviates are drawn one per channel per pixel, row by row, so the same seed and setup give
    // the same picture.
    Normal noise(camera.Seed);
    fm::Bitmap32 bitmap;
    bitmap.SetSize(m_width, m_height);
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) {
            uint32_t pixel = 0xFF000000u;
            for (int c = 0; c < 3; ++c) {
                const double value = linear[static_cast<size_t>(y) * static_cast<size_t>(m_width) +
                                            static_cast<size_t>(x)][static_cast<size_t>(c)];
                // Read and shot noise add in quadrature; the shot part grows with the square root
                // of the signal.
                const double sigma = std::sqrt(camera.ReadNoise * camera.ReadNoise +
                                               camera.ShotNoise * camera.ShotNoise * std::max(value, 0.0));
                // The sensor clips at 0..1 before ProcessingGain, so with a gain of 0.9 a clipped
                // pixel encodes to about 243, not 255.
                const double noisy =
                    std::clamp(value + sigma * noise.Next(), 0.0, 1.0) * camera.ProcessingGain;
                const double code = std::clamp(std::nearbyint(255 * encodeSrgb(noisy)), 0.0, 255.0);
                // Red goes to bits 16-23, green to 8-15 and blue to 0-7, over opaque alpha.
                pixel |= static_cast<uint32_t>(code) << (16 - 8 * c);
            }
            bitmap.SetPixel(x, y, pixel);
        }
    return camera.Jpeg ? jpegRoundTrip(bitmap, camera.JpegQuality) : bitmap;
}

} // namespace fmtest
