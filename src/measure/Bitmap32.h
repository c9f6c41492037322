#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace fm {

// A pixel position in a bitmap. In the records of changed pixels a position may stand for two: with
// kPaired set in x, the pixel to its right belongs to it too, set in y, the pixel below.
struct PixelPos {
    static constexpr uint32_t kPaired = 0x80000000u;
    uint32_t x = 0, y = 0;

    uint32_t Column() const { return x & ~kPaired; }
    uint32_t Row() const { return y & ~kPaired; }
    uint32_t LastColumn() const { return Column() + (x >> 31); }
    uint32_t LastRow() const { return Row() + (y >> 31); }
};

// A 32-bit ARGB bitmap: blue in bits 0-7, green 8-15, red 16-23, alpha 24-31; rows top to bottom,
// no padding between rows.
//
// Copies share the pixels until one of them writes. Besides its pixels a bitmap keeps two records for
// redrawing cheaply: which pixels its lines touched since the last clean copy (so that the next clean copy
// of the same source only restores those), and which pixels lines and restores wrote since a viewer last
// asked (so that the viewer re-renders only those). Any other write makes both records "everything".
class Bitmap32 {
public:
    Bitmap32();
    Bitmap32(const Bitmap32& other);
    Bitmap32(Bitmap32&& other) noexcept;
    Bitmap32& operator=(const Bitmap32& other);
    Bitmap32& operator=(Bitmap32&& other) noexcept;
    ~Bitmap32();

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool Empty() const { return m_width <= 0 || m_height <= 0; }

    // Takes the size; when it changes the old pixels are dropped and all new ones are zero,
    // when it is unchanged nothing happens.
    void SetSize(int width, int height);
    // Copies every pixel of the source unblended to the same position; what falls outside is dropped.
    void CopyFrom(const Bitmap32& source);
    // The clean copy: takes the size, then holds the source's pixel wherever the source has one and 0
    // elsewhere. With `incremental`, when this bitmap already holds a clean copy of the same unchanged source
    // at this size and only lines were drawn since, just the pixels those lines touched are restored.
    void CleanCopy(const Bitmap32& source, int width, int height, bool incremental = true);

    // Writes through the returned pointer are not tracked: the bitmap counts as changed everywhere.
    uint32_t* Bits();
    const uint32_t* Bits() const { return m_bits; }
    const uint32_t* ConstBits() const { return m_bits; }
    uint32_t Pixel(int x, int y) const { return m_bits[static_cast<size_t>(y) * m_width + x]; }
    void SetPixel(int x, int y, uint32_t color);

    // The pixels, kept alive for as long as the returned pointer lives; the bitmap itself moves to its own
    // copy before it next writes.
    std::shared_ptr<const uint32_t> SharedPixels() const;

    uint32_t PenColor() const { return m_penColor; }
    void SetPenColor(uint32_t color) { m_penColor = color; }

    // Antialiased lines, one pixel wide, placed to 1/256 pixel, clipped to the bitmap, each touched pixel
    // blended towards the colour by its coverage; the line stops at its end point, a zero-length line draws
    // nothing.
    void LineBetween(float x1, float y1, float x2, float y2, uint32_t color);
    void MoveTo(float x, float y);
    void LineTo(float x, float y); // in the pen colour, from the pen position; the pen moves to (x, y)

    // Changes a unique number on every write of any kind.
    uint64_t Version() const { return m_version; }
    // The positions that lines and restores changed since the previous call (a pixel may appear more than
    // once, a position may stand for two pixels). False when an untracked change happened since, so that any
    // pixel may differ; the list is then empty.
    bool TakeChanges(std::vector<PixelPos>& changes);

private:
    struct Store;

    void detach(bool keepContent = true);
    void untrackedChange();
    void trackedChange();
    void recordLinePixel(uint32_t x, uint32_t y)
    {
        if (m_cleanValid && m_linePixels.size() < recordLimit()) {
            m_linePixels.push_back({x, y});
            return;
        }
        // Beyond the record, or with no clean copy to go back to: the next copy and render are full ones.
        m_cleanValid = false;
        m_linePixels.clear();
        m_changesAll = true;
    }
    // Beyond this many recorded positions a full copy or render is as cheap, and the records stay small.
    size_t recordLimit() const
    {
        const size_t pixels = static_cast<size_t>(m_width) * static_cast<size_t>(m_height);
        return std::max<size_t>(size_t(1) << 16, std::min<size_t>(pixels / 8, size_t(1) << 22));
    }

    int m_width = 0;
    int m_height = 0;
    std::shared_ptr<Store> m_store;
    uint32_t* m_bits = nullptr;
    uint32_t m_penColor = 0xFFFFFFFF;
    float m_penX = 0;
    float m_penY = 0;
    uint64_t m_version;

    // The clean copy this bitmap holds, valid while only lines have written since.
    bool m_cleanValid = false;
    uint64_t m_cleanSourceVersion = 0;
    std::vector<PixelPos> m_linePixels;
    // What changed since a viewer last took the changes: the restored positions, and the line pixels from
    // `m_linePixelsTaken` on; `m_changesAll` after an untracked write.
    bool m_changesAll = true;
    std::vector<PixelPos> m_restored;
    size_t m_linePixelsTaken = 0;
};

} // namespace fm
