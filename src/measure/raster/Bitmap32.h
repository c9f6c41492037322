#pragma once

#include "measure/raster/Damage.h"
#include "measure/raster/LargeBuffer.h"
#include "measure/raster/RowSpans.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace fm {

class Mosaic;

// A 32-bit ARGB bitmap: blue in bits 0-7, green 8-15, red 16-23, alpha 24-31; rows top to bottom,
// no padding between rows. Copies share the pixels until one of them writes.
//
// A compact bitmap holds only a region's part of each row (RowSpans), for a measurement that reads a strip:
// Pixel gives 0 elsewhere, the profile's sampler reads it through RowOffsets, and Bits is its store, not rows
// of the picture's width. Lines are not drawn on it.
class Bitmap32 {
public:
    Bitmap32() = default;
    Bitmap32(const Bitmap32& other) = default;
    Bitmap32& operator=(const Bitmap32& other) = default;
    // The bitmap moved from is empty.
    Bitmap32(Bitmap32&& other) noexcept;
    Bitmap32& operator=(Bitmap32&& other) noexcept;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool Empty() const { return m_width <= 0 || m_height <= 0; }

    // Takes the size; when it changes the old pixels are dropped and all new ones are zero,
    // when it is unchanged nothing happens. A sparse bitmap takes memory only where it is written: for a
    // picture of which only a strip is decoded.
    void SetSize(int width, int height, PageUse use = PageUse::Dense);
    // Takes the size as a compact bitmap holding the spans' pixels, all zero; the spans' size is the
    // bitmap's.
    void SetCompact(std::shared_ptr<const RowSpans> spans);
    bool Compact() const { return m_spans != nullptr; }
    // Per row the offset in Bits() of the row's column 0, Height() + 1 entries; null for a bitmap of whole
    // rows, whose row y begins at y * Width().
    const int64_t* RowOffsets() const { return m_spans ? m_spans->Offsets() : nullptr; }
    // Pixel (column, row) to write, of a whole row or of the row's span in a compact bitmap.
    uint32_t* PixelToWrite(int column, int row);
    // The clean copy: takes the size, then holds the source's pixel wherever the source has one and 0
    // elsewhere.
    void CleanCopy(const Bitmap32& source, int width, int height);
    // Puts back the pixels of a clean copy of `source` at the damaged positions (all of them for a damage
    // of everything); the size stays.
    void Restore(const Bitmap32& source, const Damage& damage);

    uint32_t* Bits();
    // Provides the memory of rows first..last at once (advice): for a sparse bitmap about to get them.
    void PopulateRows(int first, int last);
    // The same for columns first..last of one row: one call instead of a fault per page, where a steep strip
    // takes a little of every row.
    void PopulateSpan(int row, int first, int last);
    const uint32_t* Bits() const { return m_bits; }
    const uint32_t* ConstBits() const { return m_bits; }
    uint32_t Pixel(int x, int y) const
    {
        if (m_spans)
            return m_spans->Holds(x, y) ? m_bits[m_spans->Offsets()[y] + x] : 0u;
        return m_bits[static_cast<size_t>(y) * m_width + x];
    }
    void SetPixel(int x, int y, uint32_t color);

    // The pixels, kept alive for as long as the returned pointer lives; the bitmap itself moves to its own
    // copy before it next writes. Null for a compact bitmap.
    std::shared_ptr<const uint32_t> SharedPixels() const;

    // A picture from a camera's raw file carries its photosites: the measurement reads them, and the pixels
    // are only the preview to place the line on. Null for every other picture; copies share it.
    const std::shared_ptr<const Mosaic>& RawMosaic() const { return m_mosaic; }
    void SetRawMosaic(std::shared_ptr<const Mosaic> mosaic) { m_mosaic = std::move(mosaic); }

    void SetPenColor(uint32_t color) { m_penColor = color; }

    // Antialiased lines, one pixel wide, placed to 1/256 pixel, clipped to the bitmap, each touched pixel
    // blended towards the color by its coverage; the line stops at its end point, a zero-length line draws
    // nothing. Every pixel the line changed is added to `touched` when given.
    void LineBetween(float x1, float y1, float x2, float y2, uint32_t color, Damage* touched = nullptr);
    void MoveTo(float x, float y);
    // In the pen color, from the pen position; the pen moves to (x, y).
    void LineTo(float x, float y, Damage* touched = nullptr);

private:
    struct Store;

    void detach(bool keepContent = true);

    int m_width = 0;
    int m_height = 0;
    std::shared_ptr<Store> m_store;
    uint32_t* m_bits = nullptr;
    std::shared_ptr<const RowSpans> m_spans;
    std::shared_ptr<const Mosaic> m_mosaic;
    uint32_t m_penColor = 0xFFFFFFFF;
    float m_penX = 0;
    float m_penY = 0;
};

} // namespace fm
