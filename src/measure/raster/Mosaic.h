#pragma once

#include "measure/raster/MosaicLayout.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace fm {

// The photosites of a camera's raw picture, undemosaiced: one 16-bit value per picture pixel, in picture
// coordinates (the top left photosite is pixel 0, 0). The values live wherever their owner keeps them (a
// mapped file, a decoder's buffer); the mosaic keeps the owner alive.
class Mosaic {
public:
    // `stride` in values; the layout must be measurable (MosaicLayoutFault empty).
    Mosaic(int width, int height, const uint16_t* photosites, size_t stride, const MosaicLayout& layout,
           std::shared_ptr<const void> owner);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    const MosaicLayout& Layout() const { return m_layout; }
    const uint16_t* Row(int64_t y) const { return m_photosites + static_cast<size_t>(y) * m_stride; }
    uint16_t At(int64_t x, int64_t y) const { return Row(y)[x]; }

private:
    int m_width;
    int m_height;
    const uint16_t* m_photosites;
    size_t m_stride;
    MosaicLayout m_layout;
    std::shared_ptr<const void> m_owner;
};

} // namespace fm
