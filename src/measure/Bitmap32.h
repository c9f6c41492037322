#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fm {

// A 32-bit ARGB bitmap: blue in bits 0-7, green 8-15, red 16-23, alpha 24-31; rows top to bottom,
// no padding between rows.
class Bitmap32 {
public:
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool Empty() const { return m_width <= 0 || m_height <= 0; }

    // Takes the size; when it changes the old pixels are dropped and all new ones are zero,
    // when it is unchanged nothing happens.
    void SetSize(int width, int height);
    // Copies every pixel of the source unblended to the same position; what falls outside is dropped.
    void CopyFrom(const Bitmap32& source);

    uint32_t* Bits() { return m_pixels.data(); }
    const uint32_t* Bits() const { return m_pixels.data(); }
    uint32_t Pixel(int x, int y) const { return m_pixels[static_cast<size_t>(y) * m_width + x]; }
    void SetPixel(int x, int y, uint32_t color) { m_pixels[static_cast<size_t>(y) * m_width + x] = color; }

    uint32_t PenColor() const { return m_penColor; }
    void SetPenColor(uint32_t color) { m_penColor = color; }

    // Antialiased lines, one pixel wide, placed to 1/256 pixel, clipped to the bitmap, each touched pixel
    // blended towards the colour by its coverage; the line stops at its end point, a zero-length line draws
    // nothing.
    void LineBetween(float x1, float y1, float x2, float y2, uint32_t color);
    void MoveTo(float x, float y);
    void LineTo(float x, float y); // in the pen colour, from the pen position; the pen moves to (x, y)

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<uint32_t> m_pixels;
    uint32_t m_penColor = 0xFFFFFFFF;
    float m_penX = 0;
    float m_penY = 0;
};

} // namespace fm
