#pragma once

// The scene of FilterPhotoRenderer (a lamp through a slit and a grating, a filter with absorption bands,
// stray light) as a camera records it in two ways: as raw photosites behind a Bayer filter, linear with the
// sensor's black and white levels, and as the camera's own JPEG engine encodes it: white balance, a tone
// curve with a raised shoulder that is not sRGB's, 8 bits. The truth (transmittance per wavelength) comes
// from the same physics.
#include "DngWriter.h"
#include "FilterPhotoRenderer.h"
#include "measure/raster/Bitmap32.h"

#include <cstdint>
#include <vector>

namespace fmtest {

struct RawSensor {
    uint16_t black = 512;
    uint16_t white = 16383; // 14 bits
    std::array<uint8_t, 4> pattern{0, 1, 1, 2};
};

enum class SceneLight { Lamp, Filtered, Off };

class RawPhotoRenderer {
public:
    explicit RawPhotoRenderer(FilterScene scene = {}, RawSensor sensor = {});

    const FilterPhotoRenderer& Physics() const { return m_physics; }
    const RawSensor& Sensor() const { return m_sensor; }

    // The photosites, row by row, each with its own noise from `seed`.
    std::vector<uint16_t> Photosites(SceneLight light, uint64_t seed) const;
    // The same as a DNG file's content.
    DngPicture Dng(SceneLight light, uint64_t seed) const;
    // The same as a picture that carries them (Bitmap32::RawMosaic), its pixels 0.
    fm::Bitmap32 RawPicture(SceneLight light, uint64_t seed) const;
    // The scene as the camera's JPEG engine encodes it, before compression: every pixel has all three
    // channels, white-balanced for the lamp, through the camera's tone curve, in 8 bits.
    fm::Bitmap32 CameraPicture(SceneLight light, uint64_t seed) const;

private:
    // Per pixel and channel: the light the sensor receives, linear, 1 at full scale.
    std::vector<std::array<double, 3>> light(SceneLight which, uint64_t seed) const;

    FilterPhotoRenderer m_physics;
    RawSensor m_sensor;
};

} // namespace fmtest
