#include "picture/PngHeader.h"

#include <algorithm>

namespace fm {

namespace {

// libpng's own limits on a picture's sides (PNG_USER_WIDTH_MAX, PNG_USER_HEIGHT_MAX).
constexpr uint32_t kLongestSide = 1000000;
constexpr size_t kHeaderLength = 13;
constexpr uint32_t kIhdr = PngChunkType("IHDR");
constexpr uint32_t kPlte = PngChunkType("PLTE");
constexpr uint32_t kTrns = PngChunkType("tRNS");
constexpr uint32_t kIdatChunk = PngChunkType("IDAT");

uint32_t Big32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

uint32_t Big16(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) << 8 | bytes[1];
}

// The kinds read here; 16-bit samples go to Qt's reader, which keeps them as 16-bit formats.
bool KnownKind(int colorType, int bitDepth)
{
    switch (colorType) {
    case PngHeader::Grey:
    case PngHeader::Palette:
        return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8;
    case PngHeader::Rgb:
    case PngHeader::GreyAlpha:
    case PngHeader::Rgba:
        return bitDepth == 8;
    default:
        return false;
    }
}

bool ReadImageHeader(PngChunkReader& chunks, PngHeader& header)
{
    std::vector<uint8_t> data;
    if (!chunks.NextChunk(0) || chunks.Type() != kIhdr || chunks.Length() != kHeaderLength ||
        !chunks.ReadData(data))
        return false;
    const uint32_t width = Big32(data.data());
    const uint32_t height = Big32(data.data() + 4);
    if (width == 0 || height == 0 || width > kLongestSide || height > kLongestSide)
        return false;
    header.width = static_cast<int>(width);
    header.height = static_cast<int>(height);
    header.bitDepth = data[8];
    header.colorType = data[9];
    // Compression, filter method and interlacing: only the plain ones.
    return KnownKind(header.colorType, header.bitDepth) && data[10] == 0 && data[11] == 0 && data[12] == 0;
}

// As libpng takes it: a length of whole entries, at most 256, of which only as many as the depth indexes.
bool ReadPalette(const std::vector<uint8_t>& data, PngHeader& header)
{
    if (header.colorType != PngHeader::Palette || !header.palette.empty() || data.empty() ||
        data.size() % 3 != 0 || data.size() > 3 * 256)
        return false;
    const size_t entries = std::min(data.size() / 3, size_t(1) << header.bitDepth);
    // Qt gives a one-bit picture a table of two colours whatever the palette holds.
    if (header.bitDepth == 1 && entries < 2)
        return false;
    for (size_t i = 0; i < entries; ++i)
        header.palette.push_back(uint32_t(data[3 * i]) << 16 | uint32_t(data[3 * i + 1]) << 8 |
                                 data[3 * i + 2]);
    return true;
}

// Only the tRNS chunks that libpng takes as they are; it ignores the others with a warning.
bool ReadTransparency(const std::vector<uint8_t>& data, PngHeader& header)
{
    if (header.hasKey || !header.paletteAlpha.empty())
        return false;
    switch (header.colorType) {
    case PngHeader::Palette:
        if (header.palette.empty() || data.empty() || data.size() > header.palette.size())
            return false;
        header.paletteAlpha = data;
        return true;
    case PngHeader::Grey:
        if (data.size() != 2)
            return false;
        header.hasKey = true;
        header.keyGrey = Big16(data.data());
        return true;
    case PngHeader::Rgb:
        // libpng compares only the low byte of a larger sample with 8-bit pixels.
        if (data.size() != 6 || Big16(data.data()) > 255 || Big16(data.data() + 2) > 255 ||
            Big16(data.data() + 4) > 255)
            return false;
        header.hasKey = true;
        header.keyRgb = Big16(data.data()) << 16 | Big16(data.data() + 2) << 8 | Big16(data.data() + 4);
        return true;
    default:
        return false;
    }
}

} // namespace

int PngHeader::Channels() const
{
    switch (colorType) {
    case Rgb:
        return 3;
    case GreyAlpha:
        return 2;
    case Rgba:
        return 4;
    default:
        return 1;
    }
}

size_t PngHeader::RowBytes() const
{
    return (static_cast<size_t>(width) * static_cast<size_t>(Channels() * bitDepth) + 7) / 8;
}

size_t PngHeader::FilterStep() const
{
    return std::max<size_t>(static_cast<size_t>(Channels() * bitDepth) / 8, 1);
}

size_t PngHeader::IdatLimit() const
{
    const size_t rowFactor = static_cast<size_t>(width) * static_cast<size_t>(Channels()) + 1;
    return rowFactor * static_cast<size_t>(height);
}

bool ReadPngHeader(PngChunkReader& chunks, PngHeader& header)
{
    if (!ReadImageHeader(chunks, header))
        return false;
    std::vector<uint8_t> data;
    for (;;) {
        if (!chunks.NextChunk(header.IdatLimit()))
            return false;
        const uint32_t type = chunks.Type();
        if (type == kIdatChunk)
            return header.colorType != PngHeader::Palette || !header.palette.empty();
        if (type == kPlte) {
            if (!chunks.ReadData(data) || !ReadPalette(data, header))
                return false;
        } else if (type == kTrns) {
            if (!chunks.ReadData(data) || !ReadTransparency(data, header))
                return false;
        } else if (chunks.IsCritical() || !chunks.SkipData()) {
            // Every other ancillary chunk leaves Qt's pixels alone: colour spaces (gAMA, cHRM, sRGB, iCCP)
            // and texts become the image's data, sBIT and bKGD are not used.
            return false;
        }
    }
}

} // namespace fm
