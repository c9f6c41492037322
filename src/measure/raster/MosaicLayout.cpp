#include "measure/raster/MosaicLayout.h"

#include <algorithm>

namespace fm {

std::string MosaicLayoutFault(const MosaicLayout& layout)
{
    if (layout.patternWidth < 1 || layout.patternHeight < 1 || layout.patternWidth > MosaicLayout::kMaxSide ||
        layout.patternHeight > MosaicLayout::kMaxSide)
        return "die Farbfilteranordnung wiederholt sich nicht in höchstens 8 × 8 Fotodioden";
    const auto count = static_cast<size_t>(layout.patternWidth * layout.patternHeight);
    for (MosaicColor color : {MosaicColor::Red, MosaicColor::Green, MosaicColor::Blue})
        if (std::find(layout.colors.begin(), layout.colors.begin() + count, color) ==
            layout.colors.begin() + count)
            return "die Farbfilteranordnung hat nicht Rot, Grün und Blau";
    for (size_t i = 0; i < count; ++i)
        if (!(layout.black[i] >= 0 && layout.white > layout.black[i]))
            return "der Weißpunkt liegt nicht über dem Schwarzwert";
    return {};
}

} // namespace fm
