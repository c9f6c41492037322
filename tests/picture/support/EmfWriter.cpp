#include "EmfWriter.h"

#include <libEMF/emf.h>

namespace fm::test {

bool WriteEmf(const std::string& path, EmfRect frame, EmfRect filled, unsigned rgb)
{
    const RECT frameRect{frame.left, frame.top, frame.right, frame.bottom};
    HDC dc = CreateEnhMetaFileA(0, path.c_str(), &frameRect, "Farbmesser\0Test\0");
    if (dc == 0)
        return false;
    HBRUSH brush = CreateSolidBrush(RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
    SelectObject(dc, brush);
    SelectObject(dc, GetStockObject(NULL_PEN));
    Rectangle(dc, filled.left, filled.top, filled.right, filled.bottom);
    // libEMF records the deletion in the metafile, so the brush goes before the metafile is closed.
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(brush);
    HENHMETAFILE metafile = CloseEnhMetaFile(dc);
    if (metafile == 0)
        return false;
    DeleteEnhMetaFile(metafile);
    return true;
}

} // namespace fm::test
