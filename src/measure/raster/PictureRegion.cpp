#include "measure/raster/PictureRegion.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace fm {

namespace {

// Whole pixels first..last from a range of coordinates, with the pixel right of (below) the last one that
// a sample reads, clamped to the picture's `size` pixels.
PixelSpan PixelsOf(double low, double high, int size)
{
    if (!(low <= high) || size <= 0)
        return {};
    const double first = std::max(std::floor(low), 0.0);
    const double last = std::min(std::floor(high) + 1.0, static_cast<double>(size) - 1.0);
    if (first > last)
        return {};
    return {static_cast<int>(first), static_cast<int>(last)};
}

// The least and the greatest value of one coordinate over the corners.
std::pair<double, double> Extent(const std::array<PictureRegion::Point, 4>& corners,
                                 double PictureRegion::Point::*coordinate)
{
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (const PictureRegion::Point& corner : corners) {
        low = std::min(low, corner.*coordinate);
        high = std::max(high, corner.*coordinate);
    }
    return {low, high};
}

} // namespace

PictureRegion PictureRegion::Around(const std::array<Point, 4>& corners, double slack)
{
    PictureRegion region;
    for (const Point& corner : corners) {
        if (!std::isfinite(corner.x) || !std::isfinite(corner.y))
            return region;
    }
    region.m_everything = false;
    region.m_corners = corners;
    region.m_slack = std::max(slack, 0.0);
    return region;
}

PixelSpan PictureRegion::Rows(int height) const
{
    if (m_everything)
        return height > 0 ? PixelSpan{0, height - 1} : PixelSpan{};
    const auto [top, bottom] = Extent(m_corners, &Point::y);
    return PixelsOf(top - m_slack, bottom + m_slack, height);
}

PixelSpan PictureRegion::Columns(int row, int width) const
{
    if (m_everything)
        return width > 0 ? PixelSpan{0, width - 1} : PixelSpan{};
    // Row r is read by samples with floor(y) at r - 1 or r: the quadrilateral's part in that band, grown by
    // the slack, gives the columns.
    const double y0 = static_cast<double>(row) - 1.0 - m_slack;
    const double y1 = static_cast<double>(row) + 1.0 + m_slack;
    double left = std::numeric_limits<double>::infinity();
    double right = -left;
    const auto take = [&](double x) {
        left = std::min(left, x);
        right = std::max(right, x);
    };
    for (size_t i = 0; i < m_corners.size(); ++i) {
        const Point& a = m_corners[i];
        const Point& b = m_corners[(i + 1) % m_corners.size()];
        if (a.y >= y0 && a.y <= y1)
            take(a.x);
        for (const double y : {y0, y1}) {
            if ((a.y < y && b.y > y) || (a.y > y && b.y < y))
                take(a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y));
        }
    }
    return PixelsOf(left - m_slack, right + m_slack, width);
}

PixelSpan PictureRegion::AllColumns(int width, int height) const
{
    const PixelSpan rows = Rows(height);
    if (m_everything || rows.Empty())
        return m_everything ? Columns(0, width) : PixelSpan{};
    const auto [left, right] = Extent(m_corners, &Point::x);
    return PixelsOf(left - m_slack, right + m_slack, width);
}

} // namespace fm
