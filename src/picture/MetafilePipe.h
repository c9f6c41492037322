#pragma once

#include <QtGlobal>

// What the metafile helper writes on success: the magic, width and height (32-bit little-endian), then
// height rows of width pixels in Format_RGB32, top row first. Exit status 0 with that, 1 for a metafile
// that cannot be drawn.
namespace fm::metafilepipe {

inline constexpr char kMagic[4] = {'F', 'M', 'M', 'F'};
inline constexpr qsizetype kHeaderSize = 12;
inline constexpr int kInvalidExitCode = 1;

} // namespace fm::metafilepipe

namespace fm {

// Largest side of a drawn metafile in pixels.
inline constexpr int kMaxMetafileSide = 20000;

} // namespace fm
