#pragma once

#include "measure/raster/MosaicLayout.h"

#include <cstdint>

// What the raw helper leaves in the shared memory it is handed as file descriptor 3 when it read a raw file:
// the header, then rowCount rows of width photosites (16 bits) from firstRow on (every row, unless the caller
// asked for some only), then, when asked for, height rows of width preview pixels (32 bits, 0xFFRRGGBB). Its
// exit status says what it found; for a file it cannot measure it writes the reason (German, UTF-8) on its
// standard output.
namespace fm::rawpipe {

inline constexpr char kMagic[4] = {'F', 'M', 'R', 'W'};
inline constexpr int kDescriptor = 3;
inline constexpr int kReadExitCode = 0;
inline constexpr int kNotRawExitCode = 10;      // no raw file LibRaw knows: another decoder may try
inline constexpr int kDamagedExitCode = 11;     // a raw file whose data is damaged or cut short
inline constexpr int kUnsupportedExitCode = 12; // a raw file that cannot be measured, for the reason given
inline constexpr int kUsageExitCode = 13;
// Rows handed over beyond those asked for: enough for the lattices of any colour filter pattern.
inline constexpr int kRowMargin = MosaicLayout::kMaxSide;

struct Header {
    char magic[4];
    int32_t width;
    int32_t height;
    int32_t firstRow;
    int32_t rowCount;
    int32_t patternWidth;
    int32_t patternHeight;
    uint8_t colors[MosaicLayout::kMaxSide * MosaicLayout::kMaxSide];
    float black[MosaicLayout::kMaxSide * MosaicLayout::kMaxSide];
    float white;
    int32_t hasPreview;
    uint64_t photositeOffset;
    uint64_t previewOffset;
    uint64_t totalBytes;
};

} // namespace fm::rawpipe
