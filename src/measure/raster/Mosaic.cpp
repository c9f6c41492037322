#include "measure/raster/Mosaic.h"

#include <algorithm>
#include <utility>

namespace fm {

Mosaic::Mosaic(int width, int height, const uint16_t* photosites, size_t stride, const MosaicLayout& layout,
               std::shared_ptr<const void> owner, MosaicRows rows)
    : m_width(std::max(width, 0)), m_height(std::max(height, 0)), m_photosites(photosites), m_stride(stride),
      m_firstRow(rows.count < 0 ? 0 : rows.first), m_rowCount(rows.count < 0 ? m_height : rows.count),
      m_layout(layout), m_owner(std::move(owner)), m_zeros(static_cast<size_t>(m_width), 0)
{
}

} // namespace fm
