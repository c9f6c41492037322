#include "picture/RegionFill.h"

#include <cstdint>

namespace fm {

bool FillsMostOfItsRows(const PictureRegion& region, PixelSpan rows, int width)
{
    int64_t pixels = 0;
    for (int y = rows.first; y <= rows.last; ++y) {
        const PixelSpan span = region.Columns(y, width);
        pixels += span.Empty() ? 0 : span.last - span.first + 1;
    }
    return pixels * 2 >= static_cast<int64_t>(rows.last - rows.first + 1) * width;
}

} // namespace fm
