/*
 * Chooses how to store a picture region's pixels and copies them out of a whole picture.
 * FillsMostOfItsRows sums each row's column span and compares the total with half of rows times
 * width; SizeForRegion prepares a compact or sparse bitmap of zeros; KeepRegion sizes one that way
 * and copies each row's span into it.
 */
#include "picture/RegionFill.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace fm {

bool FillsMostOfItsRows(const PictureRegion& region, PixelSpan rows, int width)
{
    int64_t pixels = 0;
    for (int y = rows.first; y <= rows.last; ++y) {
        const PixelSpan span = region.Columns(y, width);
        pixels += span.Empty() ? 0 : span.last - span.first + 1;
    }
    // For 10 rows of width 100, 500 pixels give 1000 >= 1000, which is true.
    return pixels * 2 >= static_cast<int64_t>(rows.last - rows.first + 1) * width;
}

void SizeForRegion(Bitmap32& bitmap, int width, int height, const PictureRegion& region, RegionStore store)
{
    if (store == RegionStore::Compact)
        bitmap.SetCompact(std::make_shared<const RowSpans>(region, width, height));
    else
        bitmap.SetSize(width, height, PageUse::Sparse);
}

Bitmap32 KeepRegion(const Bitmap32& whole, const PictureRegion& region, RegionStore store)
{
    Bitmap32 kept;
    SizeForRegion(kept, whole.Width(), whole.Height(), region, store);
    const PixelSpan rows = region.Rows(whole.Height());
    const uint32_t* source = whole.ConstBits();
    const auto width = static_cast<size_t>(whole.Width());
    for (int y = rows.first; y <= rows.last; ++y) {
        const PixelSpan span = region.Columns(y, whole.Width());
        // Rows whose span is empty are skipped and stay zero, as do the pixels outside each span.
        if (!span.Empty())
            std::copy(source + y * width + span.first, source + y * width + span.last + 1,
                      kept.PixelToWrite(span.first, y));
    }
    return kept;
}

} // namespace fm
