#pragma once

#include "measure/raster/MosaicLayout.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace fm {

// The rows of a picture that a mosaic holds: `count` rows from `first` on; a count below 0 means all of them.
struct MosaicRows {
    int first = 0;
    int count = -1;
};

// The photosites of a camera's raw picture, undemosaiced: one 16-bit value per picture pixel, in picture
// coordinates (the top left photosite is pixel 0, 0). The values live wherever their owner keeps them (a
// mapped file, a decoder's buffer); the mosaic keeps the owner alive. A measurement that reads a strip only
// may hold the strip's rows only: the others read as 0.
class Mosaic {
public:
    // `photosites` is the first held row, `stride` in values; the layout must be measurable
    // (MosaicLayoutFault empty).
    Mosaic(int width, int height, const uint16_t* photosites, size_t stride, const MosaicLayout& layout,
           std::shared_ptr<const void> owner, MosaicRows rows = {});

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    const MosaicLayout& Layout() const { return m_layout; }
    const uint16_t* Row(int64_t y) const
    {
        const int64_t held = y - m_firstRow;
        if (held < 0 || held >= m_rowCount)
            return m_zeros.data();
        return m_photosites + static_cast<size_t>(held) * m_stride;
    }
    uint16_t At(int64_t x, int64_t y) const { return Row(y)[x]; }

private:
    int m_width;
    int m_height;
    const uint16_t* m_photosites;
    size_t m_stride;
    int64_t m_firstRow;
    int64_t m_rowCount;
    MosaicLayout m_layout;
    std::shared_ptr<const void> m_owner;
    std::vector<uint16_t> m_zeros;
};

} // namespace fm
