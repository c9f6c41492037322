#pragma once

#include "measure/raster/MosaicLayout.h"
#include "picture/RawOutcome.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class LibRaw;

namespace fm {

// A camera's raw file through LibRaw, undemosaiced: the photosites of the picture area with their colour
// filter pattern and black and white levels, and on request LibRaw's demosaiced picture as a preview in the
// same coordinates. Plain C++ without Qt: it runs in the raw helper, away from the programs, because LibRaw
// is not trusted with damaged files.
class RawReader {
public:
    RawReader();
    ~RawReader();
    RawReader(const RawReader&) = delete;
    RawReader& operator=(const RawReader&) = delete;

    RawOutcome ReadFile(const char* path);
    RawOutcome ReadBuffer(const void* data, size_t size);

    // After RawOutcome::Unsupported: why, as a German clause ("sie ist eine einfarbige Rohdatei ohne
    // Farbfilter").
    const std::string& Reason() const { return m_reason; }

    // After RawOutcome::Read.
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    const MosaicLayout& Layout() const { return m_layout; }
    const uint16_t* Photosites() const { return m_photosites; }
    size_t Stride() const { return m_stride; } // in photosites
    // LibRaw's demosaiced picture, sRGB-encoded, as Width() x Height() pixels 0xFFRRGGBB; false when LibRaw
    // fails. Spoils nothing of the photosites, but call it after taking them.
    bool Preview(uint32_t* pixels);

private:
    RawOutcome read();
    // Why LibRaw's identification already rules the file out; null when it does not.
    const char* identifiedFault() const;
    RawOutcome unsupported(const char* reason);
    bool takeLayout();

    std::unique_ptr<LibRaw> m_raw;
    std::string m_reason;
    int m_width = 0;
    int m_height = 0;
    MosaicLayout m_layout;
    const uint16_t* m_photosites = nullptr;
    size_t m_stride = 0;
};

} // namespace fm
