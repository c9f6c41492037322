#pragma once

#include "measure/raster/PictureRegion.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fm {

// Where a compact bitmap keeps each row's part of a region: the columns of the row that the region holds,
// one row after the other in one store, so that a steep strip across a large photo takes the strip's
// pixels, not a page of every row. Pixel (x, y) of a held column lies at Offset(y) + x of the store.
//
// The store begins with a row of zeros, where rows without pixels point, and ends with a row's width of
// zeros: a read of a column beside a row's part, one that the region does not hold, stays within the store
// (it yields a neighbour's pixel, not the picture's).
class RowSpans {
public:
    RowSpans(const PictureRegion& region, int width, int height);

    int Width() const { return m_width; }
    int Height() const { return static_cast<int>(m_spans.size()); }
    // The columns held of `row`; empty for a row outside the picture or the region.
    PixelSpan Columns(int row) const;
    bool Holds(int x, int y) const;
    // Height() + 1 entries; the last one is the store's end.
    const int64_t* Offsets() const { return m_offsets.data(); }
    size_t StoreSize() const { return m_storeSize; }

private:
    int m_width = 0;
    std::vector<PixelSpan> m_spans;
    std::vector<int64_t> m_offsets;
    size_t m_storeSize = 0;
};

} // namespace fm
