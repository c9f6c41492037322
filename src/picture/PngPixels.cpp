/*
 * Maps reconstructed PNG rows to opaque 0xAARRGGBB pixels. The constructor picks a layout from the
 * header's colour type. Grey and palette pictures get a 256-entry table filled once and use the
 * Indexed layout, while grey-alpha, RGB and RGBA pixels are computed one by one. Convert walks a
 * span of one row, reading packed indices through Index for depths below 8, and draws each partly
 * transparent pixel over white with Qt's premultiply rounding.
 */
#include "picture/PngPixels.h"

namespace fm {

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// qPremultiply's rounding of one channel.
uint32_t Premultiplied(uint32_t channel, uint32_t alpha)
{
    const uint32_t product = channel * alpha;
    // Example: channel 200, alpha 128 gives product 25600, then 25600 + 100 + 128 = 25828, and
    // 25828 >> 8 = 100, close to 200 * 128 / 255.
    return (product + (product >> 8) + 0x80) >> 8;
}

uint32_t OverWhite(uint32_t channel, uint32_t alpha)
{
    // Adds the white that shows through. Alpha 0 gives 0 + 255 = 255 (white), and alpha 255 gives
    // the channel back: for 200, 51000 + 199 + 128 = 51327, and >> 8 = 200.
    return Premultiplied(channel, alpha) + 255 - alpha;
}

uint32_t Blended(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha)
{
    return kOpaque | OverWhite(red, alpha) << 16 | OverWhite(green, alpha) << 8 | OverWhite(blue, alpha);
}

} // namespace

PngPixels::PngPixels(const PngHeader& header) : m_bitDepth(header.bitDepth)
{
    // Grey and palette keep the Indexed default of m_layout. Only RGB keeps its tRNS key as a
    // field, because grey's key is written into the table instead.
    switch (header.colorType) {
    case PngHeader::Grey:
        FillGreyTable(header);
        break;
    case PngHeader::Palette:
        FillPaletteTable(header);
        break;
    case PngHeader::GreyAlpha:
        m_layout = Layout::GreyAlpha;
        break;
    case PngHeader::Rgb:
        m_layout = Layout::Rgb;
        m_hasKey = header.hasKey;
        m_key = header.keyRgb;
        break;
    default:
        m_layout = Layout::Rgba;
        break;
    }
}

// Qt's table for grey of up to 8 bits: level i of n is i * 255 / (n - 1); the level that tRNS names is
// transparent, so white.
void PngPixels::FillGreyTable(const PngHeader& header)
{
    // Example at depth 2: there are 4 levels, giving 0, 85, 170 and 255. A key at or above the
    // level count names no level and is ignored.
    const uint32_t levels = 1u << header.bitDepth;
    for (uint32_t i = 0; i < levels; ++i)
        m_table[i] = kOpaque | (i * 255 / (levels - 1)) * 0x010101u;
    if (header.hasKey && header.keyGrey < levels)
        m_table[header.keyGrey] = kWhite;
}

void PngPixels::FillPaletteTable(const PngHeader& header)
{
    // ReadPalette caps the palette at 256 entries and at 2^depth entries, so every index fits
    // m_table. An entry that tRNS does not reach keeps alpha 255.
    for (size_t i = 0; i < header.palette.size(); ++i) {
        const uint32_t color = header.palette[i];
        const uint32_t alpha = i < header.paletteAlpha.size() ? header.paletteAlpha[i] : 255;
        m_table[i] = Blended(color >> 16, (color >> 8) & 0xFF, color & 0xFF, alpha);
    }
    // Qt sets indices beyond the palette to 0.
    for (size_t i = header.palette.size(); i < m_table.size(); ++i)
        m_table[i] = m_table[0];
}

uint32_t PngPixels::Index(const uint8_t* row, int x) const
{
    // Samples are packed with the most significant bits first. Example at depth 2, x = 5: bit 10
    // lies in byte 1, shift = 8 - 2 - 2 = 4, and the mask 3 takes bits 5..4.
    if (m_bitDepth == 8)
        return row[x];
    const size_t bit = static_cast<size_t>(x) * static_cast<size_t>(m_bitDepth);
    const int shift = 8 - m_bitDepth - static_cast<int>(bit & 7);
    return (row[bit >> 3] >> shift) & ((1u << m_bitDepth) - 1);
}

void PngPixels::Convert(const uint8_t* row, int first, int last, uint32_t* target) const
{
    switch (m_layout) {
    case Layout::Indexed:
        // first..last is inclusive, and target starts at index 0 for pixel first. The caller keeps
        // last inside the row.
        for (int x = first; x <= last; ++x)
            target[x - first] = m_table[Index(row, x)];
        break;
    case Layout::GreyAlpha:
        for (int x = first; x <= last; ++x) {
            const uint8_t* p = row + 2 * static_cast<size_t>(x);
            target[x - first] = kOpaque | OverWhite(p[0], p[1]) * 0x010101u;
        }
        break;
    case Layout::Rgb:
        for (int x = first; x <= last; ++x) {
            const uint8_t* p = row + 3 * static_cast<size_t>(x);
            const uint32_t color = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            // The whole 24-bit colour must equal the key. A match is fully transparent, and over
            // white that is white.
            target[x - first] = m_hasKey && color == m_key ? kWhite : kOpaque | color;
        }
        break;
    case Layout::Rgba:
        for (int x = first; x <= last; ++x) {
            const uint8_t* p = row + 4 * static_cast<size_t>(x);
            target[x - first] = Blended(p[0], p[1], p[2], p[3]);
        }
        break;
    }
}

} // namespace fm
