/*
 * Finds the largest y among the series' points, or 0 when the series has none.
 */
#include "measure/Series.h"

namespace fm {

double Series::MaxYValue() const
{
    if (m_points.empty())
        return 0;
    // Starting from the first point, not 0, keeps an all-negative maximum: {-5, -3} gives -3.
    double result = m_points.front().y;
    for (const SeriesPoint& point : m_points)
        if (point.y > result)
            result = point.y;
    return result;
}

} // namespace fm
