#include "measure/raster/Bitmap32.h"

#include "measure/raster/LargeBuffer.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace fm {

namespace {

// The pixels of steep lines lie a row apart: a restore fetches ahead, as its loop itself waits on memory.
constexpr size_t kPrefetchAhead = 16;

} // namespace

struct Bitmap32::Store {
    explicit Store(size_t count, PageUse use = PageUse::Dense)
        : buffer(count * sizeof(uint32_t), use), data(static_cast<uint32_t*>(buffer.Data())), size(count)
    {
    }

    LargeBuffer buffer;
    uint32_t* data;
    size_t size;
};

Bitmap32::Bitmap32(Bitmap32&& other) noexcept
    : m_width(std::exchange(other.m_width, 0)), m_height(std::exchange(other.m_height, 0)),
      m_store(std::move(other.m_store)), m_bits(std::exchange(other.m_bits, nullptr)),
      m_spans(std::move(other.m_spans)), m_mosaic(std::move(other.m_mosaic)), m_penColor(other.m_penColor),
      m_penX(other.m_penX), m_penY(other.m_penY)
{
}

Bitmap32& Bitmap32::operator=(Bitmap32&& other) noexcept
{
    if (this == &other)
        return *this;
    m_width = std::exchange(other.m_width, 0);
    m_height = std::exchange(other.m_height, 0);
    m_store = std::move(other.m_store);
    other.m_store.reset();
    m_bits = std::exchange(other.m_bits, nullptr);
    m_spans = std::move(other.m_spans);
    other.m_spans.reset();
    m_mosaic = std::move(other.m_mosaic);
    other.m_mosaic.reset();
    m_penColor = other.m_penColor;
    m_penX = other.m_penX;
    m_penY = other.m_penY;
    return *this;
}

void Bitmap32::SetSize(int width, int height, PageUse use)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == m_width && height == m_height && !m_spans)
        return;
    m_spans.reset();
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    m_store = count ? std::make_shared<Store>(count, use) : nullptr;
    m_bits = m_store ? m_store->data : nullptr;
    m_width = width;
    m_height = height;
}

void Bitmap32::SetCompact(std::shared_ptr<const RowSpans> spans)
{
    m_width = spans->Width();
    m_height = spans->Height();
    m_store = std::make_shared<Store>(spans->StoreSize(), PageUse::Populated);
    m_bits = m_store->data;
    m_spans = std::move(spans);
}

void Bitmap32::CleanCopy(const Bitmap32& source, int width, int height)
{
    const bool ownStore =
        m_store && m_store.use_count() == 1 && width == m_width && height == m_height && !m_spans;
    const bool sameSize = source.m_width == width && source.m_height == height;
    if (&source != this && (sameSize || source.m_spans) && (!ownStore || source.m_spans)) {
        // The copy shares the source's pixels until one of them writes; a store of our own is reused instead.
        // A compact source is shared as it is: its pixels are not rows to copy.
        m_store = source.m_store;
        m_bits = source.m_bits;
        m_spans = source.m_spans;
        m_width = source.m_width;
        m_height = source.m_height;
        return;
    }
    SetSize(width, height);
    if (Empty() || &source == this)
        return;
    detach(false);
    const int w = std::min(m_width, source.m_width);
    const int h = std::min(m_height, source.m_height);
    for (int y = 0; y < m_height; ++y) {
        uint32_t* row = m_bits + static_cast<size_t>(y) * m_width;
        int copied = 0;
        if (y < h && w > 0) {
            std::memcpy(row, source.m_bits + static_cast<size_t>(y) * source.m_width,
                        static_cast<size_t>(w) * sizeof(uint32_t));
            copied = w;
        }
        std::fill(row + copied, row + m_width, 0u);
    }
}

void Bitmap32::Restore(const Bitmap32& source, const Damage& damage)
{
    if (damage.All() || m_spans || source.m_spans) {
        CleanCopy(source, m_width, m_height);
        return;
    }
    if (Empty() || damage.None() || &source == this)
        return;
    detach();
    const uint32_t* src = source.m_bits;
    const auto sw = static_cast<uint32_t>(source.m_width);
    const auto sh = static_cast<uint32_t>(source.m_height);
    const auto w = static_cast<uint32_t>(m_width);
    const auto h = static_cast<uint32_t>(m_height);
    const bool sameSize = sw == w && sh == h;
    const std::vector<PixelPos>& pixels = damage.Pixels();
    const size_t count = pixels.size();
    for (size_t i = 0; i < count; ++i) {
        if (i + kPrefetchAhead < count) {
            const PixelPos ahead = pixels[i + kPrefetchAhead];
            const size_t at = static_cast<size_t>(ahead.y) * w + ahead.x;
            __builtin_prefetch(m_bits + at, 1);
            if (sameSize)
                __builtin_prefetch(src + at, 0);
        }
        const PixelPos p = pixels[i];
        if (p.x >= w || p.y >= h)
            continue;
        const size_t index = static_cast<size_t>(p.y) * w + p.x;
        m_bits[index] = sameSize               ? src[index]
                        : p.x < sw && p.y < sh ? src[static_cast<size_t>(p.y) * sw + p.x]
                                               : 0u;
    }
}

uint32_t* Bitmap32::Bits()
{
    detach();
    return m_bits;
}

void Bitmap32::PopulateRows(int first, int last)
{
    detach();
    if (!m_store || m_spans || first > last || first < 0 || last >= m_height)
        return;
    const size_t row = static_cast<size_t>(m_width) * sizeof(uint32_t);
    m_store->buffer.Populate(static_cast<size_t>(first) * row, static_cast<size_t>(last - first + 1) * row);
}

void Bitmap32::PopulateSpan(int row, int first, int last)
{
    detach();
    if (!m_store || m_spans || row < 0 || row >= m_height || first < 0 || first > last || last >= m_width)
        return;
    const size_t at = (static_cast<size_t>(row) * m_width + first) * sizeof(uint32_t);
    m_store->buffer.Populate(at, static_cast<size_t>(last - first + 1) * sizeof(uint32_t));
}

uint32_t* Bitmap32::PixelToWrite(int column, int row)
{
    detach();
    if (m_spans)
        return m_bits + (m_spans->Offsets()[row] + column);
    return m_bits + (static_cast<size_t>(row) * static_cast<size_t>(m_width) + static_cast<size_t>(column));
}

void Bitmap32::SetPixel(int x, int y, uint32_t color)
{
    if (m_spans && !m_spans->Holds(x, y))
        return;
    *PixelToWrite(x, y) = color;
}

std::shared_ptr<const uint32_t> Bitmap32::SharedPixels() const
{
    if (!m_store || m_spans)
        return nullptr;
    return std::shared_ptr<const uint32_t>(m_store, m_bits);
}

void Bitmap32::MoveTo(float x, float y)
{
    m_penX = x;
    m_penY = y;
}

void Bitmap32::LineTo(float x, float y, Damage* touched)
{
    LineBetween(m_penX, m_penY, x, y, m_penColor, touched);
    m_penX = x;
    m_penY = y;
}

void Bitmap32::detach(bool keepContent)
{
    if (!m_store || m_store.use_count() == 1)
        return;
    const size_t count = m_store->size;
    auto store = std::make_shared<Store>(count);
    if (keepContent)
        std::memcpy(store->data, m_bits, count * sizeof(uint32_t));
    m_store = std::move(store);
    m_bits = m_store->data;
}

} // namespace fm
