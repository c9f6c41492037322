#include "measure/Bitmap32.h"

#include <algorithm>
#include <cstring>

namespace fm {

void Bitmap32::SetSize(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == m_width && height == m_height)
        return;
    m_width = width;
    m_height = height;
    m_pixels.assign(static_cast<size_t>(width) * height, 0u);
}

void Bitmap32::CopyFrom(const Bitmap32& source)
{
    const int w = std::min(m_width, source.m_width);
    const int h = std::min(m_height, source.m_height);
    if (w <= 0 || h <= 0)
        return;
    for (int y = 0; y < h; ++y)
        std::memcpy(&m_pixels[static_cast<size_t>(y) * m_width], &source.m_pixels[static_cast<size_t>(y) * source.m_width],
                    static_cast<size_t>(w) * sizeof(uint32_t));
}

void Bitmap32::MoveTo(float x, float y)
{
    m_penX = x;
    m_penY = y;
}

void Bitmap32::LineTo(float x, float y)
{
    LineBetween(m_penX, m_penY, x, y, m_penColor);
    m_penX = x;
    m_penY = y;
}

} // namespace fm
