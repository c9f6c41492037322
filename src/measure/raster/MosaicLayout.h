#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace fm {

// The colour behind a photosite.
enum class MosaicColor : uint8_t { Red = 0, Green = 1, Blue = 2 };

// How the colour filter array repeats and what the sensor's values mean: the colours of one tile of the
// pattern (row by row), and per tile position the black level (the value of no light) and the white level
// (the value where the photosite is full). A camera may give each colour or position its own black level.
struct MosaicLayout {
    static constexpr int kMaxSide = 8; // Bayer tiles are 2 x 2 (old cameras: 2 x 8), X-Trans 6 x 6
    int patternWidth = 2;
    int patternHeight = 2;
    std::array<MosaicColor, kMaxSide * kMaxSide> colors{};
    std::array<float, kMaxSide * kMaxSide> black{};
    float white = 65535;

    int Index(int64_t x, int64_t y) const
    {
        return static_cast<int>(y % patternHeight) * patternWidth + static_cast<int>(x % patternWidth);
    }
    MosaicColor ColorAt(int64_t x, int64_t y) const { return colors[static_cast<size_t>(Index(x, y))]; }
};

// Why a layout cannot be measured (a tile without one of the three colours, a white level at or below a
// black level, a tile of no or too many positions), empty when it can.
std::string MosaicLayoutFault(const MosaicLayout& layout);

} // namespace fm
