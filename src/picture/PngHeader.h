#pragma once

#include "picture/PngChunkReader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fm {

// What a PNG file says about its pixels before its first IDAT chunk, for the kinds that our decoder reads.
struct PngHeader {
    enum ColorType { Grey = 0, Rgb = 2, Palette = 3, GreyAlpha = 4, Rgba = 6 };

    int width = 0;
    int height = 0;
    int bitDepth = 0;
    int colorType = Grey;
    std::vector<uint32_t> palette; // 0xRRGGBB
    std::vector<uint8_t> paletteAlpha;
    bool hasKey = false; // a colour of grey or RGB that tRNS makes transparent
    uint32_t keyGrey = 0;
    uint32_t keyRgb = 0; // 0xRRGGBB

    int Channels() const;
    // The bytes of a row's pixels, and of one whole pixel at least (the step of the filters).
    size_t RowBytes() const;
    size_t FilterStep() const;
    // The longest IDAT chunk that libpng takes for this picture.
    size_t IdatLimit() const;
};

// Reads the chunks up to the first IDAT, whose header is then the reader's current one. False for any file
// whose pixels Qt's reader might give otherwise than our decoder or not at all: 16-bit samples, interlacing,
// a palette where it does not belong or is missing, a tRNS chunk that libpng would ignore, any critical chunk
// that is not understood, a damaged chunk.
bool ReadPngHeader(PngChunkReader& chunks, PngHeader& header);

} // namespace fm
