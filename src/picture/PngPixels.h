#pragma once

#include "picture/PngHeader.h"

#include <array>
#include <cstdint>

namespace fm {

// Turns a reconstructed PNG row into the program's pixels, exactly as Qt's reader and the program's own
// conversion give them: alpha 255, a partly transparent pixel drawn over white (each channel premultiplied as
// Qt rounds it, plus 255 - alpha), a transparent one white; palette indices beyond the palette as index 0.
class PngPixels {
public:
    explicit PngPixels(const PngHeader& header);

    // Pixels first..last of the row into target[0..last - first].
    void Convert(const uint8_t* row, int first, int last, uint32_t* target) const;

private:
    enum class Layout { Indexed, GreyAlpha, Rgb, Rgba };

    void FillGreyTable(const PngHeader& header);
    void FillPaletteTable(const PngHeader& header);
    uint32_t Index(const uint8_t* row, int x) const;

    Layout m_layout = Layout::Indexed;
    int m_bitDepth = 8;
    bool m_hasKey = false;
    uint32_t m_key = 0;
    std::array<uint32_t, 256> m_table{};
};

} // namespace fm
