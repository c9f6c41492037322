#include "measure/raster/RowSpans.h"

#include <algorithm>

namespace fm {

RowSpans::RowSpans(const PictureRegion& region, int width, int height)
    : m_width(std::max(width, 0)), m_spans(static_cast<size_t>(std::max(height, 0))),
      m_offsets(m_spans.size() + 1, 0)
{
    const PixelSpan rows = region.Rows(Height());
    int64_t at = m_width; // behind the row of zeros
    for (int y = rows.first; y <= rows.last; ++y) {
        const PixelSpan span = region.Columns(y, m_width);
        if (span.Empty())
            continue;
        m_spans[static_cast<size_t>(y)] = span;
        m_offsets[static_cast<size_t>(y)] = at - span.first;
        at += span.last - span.first + 1;
    }
    m_storeSize = static_cast<size_t>(at) + static_cast<size_t>(m_width) + 2;
    m_offsets.back() = static_cast<int64_t>(m_storeSize);
}

PixelSpan RowSpans::Columns(int row) const
{
    if (row < 0 || row >= Height())
        return {};
    return m_spans[static_cast<size_t>(row)];
}

bool RowSpans::Holds(int x, int y) const
{
    const PixelSpan span = Columns(y);
    return x >= span.first && x <= span.last;
}

} // namespace fm
