#include "measure/Bitmap32.h"

#include "measure/LargeBuffer.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace fm {

namespace {

std::atomic<uint64_t> g_nextVersion{1};

uint64_t nextVersion()
{
    return g_nextVersion.fetch_add(1, std::memory_order_relaxed);
}

constexpr size_t kPrefetchAhead = 16;

} // namespace

struct Bitmap32::Store {
    explicit Store(size_t count)
        : buffer(count * sizeof(uint32_t)), data(static_cast<uint32_t*>(buffer.Data()))
    {
    }

    LargeBuffer buffer;
    uint32_t* data;
};

Bitmap32::Bitmap32() : m_version(nextVersion()) {}

Bitmap32::Bitmap32(const Bitmap32& other)
    : m_width(other.m_width), m_height(other.m_height), m_store(other.m_store), m_bits(other.m_bits),
      m_penColor(other.m_penColor), m_penX(other.m_penX), m_penY(other.m_penY), m_version(nextVersion())
{
}

Bitmap32::Bitmap32(Bitmap32&& other) noexcept
    : m_width(other.m_width), m_height(other.m_height), m_store(std::move(other.m_store)),
      m_bits(other.m_bits), m_penColor(other.m_penColor), m_penX(other.m_penX), m_penY(other.m_penY),
      m_version(nextVersion())
{
    other.m_width = 0;
    other.m_height = 0;
    other.m_bits = nullptr;
    other.untrackedChange();
}

Bitmap32& Bitmap32::operator=(const Bitmap32& other)
{
    if (this == &other)
        return *this;
    m_width = other.m_width;
    m_height = other.m_height;
    m_store = other.m_store;
    m_bits = other.m_bits;
    m_penColor = other.m_penColor;
    m_penX = other.m_penX;
    m_penY = other.m_penY;
    untrackedChange();
    return *this;
}

Bitmap32& Bitmap32::operator=(Bitmap32&& other) noexcept
{
    if (this == &other)
        return *this;
    m_width = other.m_width;
    m_height = other.m_height;
    m_store = std::move(other.m_store);
    m_bits = other.m_bits;
    m_penColor = other.m_penColor;
    m_penX = other.m_penX;
    m_penY = other.m_penY;
    untrackedChange();
    other.m_width = 0;
    other.m_height = 0;
    other.m_store.reset();
    other.m_bits = nullptr;
    other.untrackedChange();
    return *this;
}

Bitmap32::~Bitmap32() = default;

void Bitmap32::SetSize(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == m_width && height == m_height)
        return;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::shared_ptr<Store> store = count ? std::make_shared<Store>(count) : nullptr;
    m_store = std::move(store);
    m_bits = m_store ? m_store->data : nullptr;
    m_width = width;
    m_height = height;
    untrackedChange();
}

void Bitmap32::CopyFrom(const Bitmap32& source)
{
    const int w = std::min(m_width, source.m_width);
    const int h = std::min(m_height, source.m_height);
    if (w <= 0 || h <= 0 || &source == this)
        return;
    detach();
    for (int y = 0; y < h; ++y)
        std::memcpy(m_bits + static_cast<size_t>(y) * m_width,
                    source.m_bits + static_cast<size_t>(y) * source.m_width,
                    static_cast<size_t>(w) * sizeof(uint32_t));
    untrackedChange();
}

void Bitmap32::CleanCopy(const Bitmap32& source, int width, int height, bool incremental)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    const bool sameBase = m_cleanValid && width == m_width && height == m_height &&
                          source.m_version == m_cleanSourceVersion && &source != this;
    if (incremental && sameBase) {
        // Only lines wrote since the copy: put back what they touched.
        detach();
        const uint32_t* src = source.m_bits;
        const auto sw = static_cast<uint32_t>(source.m_width);
        const auto sh = static_cast<uint32_t>(source.m_height);
        const bool sameSize = source.m_width == m_width && source.m_height == m_height;
        const auto clean = [&](uint32_t x, uint32_t y) {
            const size_t index = static_cast<size_t>(y) * static_cast<size_t>(m_width) + x;
            m_bits[index] = sameSize           ? src[index]
                            : x < sw && y < sh ? src[static_cast<size_t>(y) * sw + x]
                                               : 0u;
        };
        const size_t count = m_linePixels.size();
        for (size_t i = 0; i < count; ++i) {
            // The pixels of steep lines lie a row apart: fetch ahead, the loop itself waits on memory.
            if (i + kPrefetchAhead < count) {
                const PixelPos ahead = m_linePixels[i + kPrefetchAhead];
                const size_t at =
                    static_cast<size_t>(ahead.Row()) * static_cast<size_t>(m_width) + ahead.Column();
                __builtin_prefetch(m_bits + at, 1);
                if (sameSize)
                    __builtin_prefetch(src + at, 0);
            }
            const PixelPos p = m_linePixels[i];
            clean(p.Column(), p.Row());
            if (p.x & PixelPos::kPaired)
                clean(p.Column() + 1, p.Row());
            if (p.y & PixelPos::kPaired)
                clean(p.Column(), p.Row() + 1);
        }
        if (!m_changesAll) {
            if (m_restored.size() + count <= recordLimit())
                m_restored.insert(m_restored.end(), m_linePixels.begin(), m_linePixels.end());
            else
                m_changesAll = true;
        }
        m_linePixels.clear();
        m_linePixelsTaken = 0;
        trackedChange();
        return;
    }

    SetSize(width, height);
    if (!Empty() && &source != this) {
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
    untrackedChange();
    m_cleanValid = true;
    m_cleanSourceVersion = source.m_version;
}

uint32_t* Bitmap32::Bits()
{
    detach();
    untrackedChange();
    return m_bits;
}

void Bitmap32::SetPixel(int x, int y, uint32_t color)
{
    detach();
    m_bits[static_cast<size_t>(y) * m_width + x] = color;
    untrackedChange();
}

std::shared_ptr<const uint32_t> Bitmap32::SharedPixels() const
{
    if (!m_store)
        return nullptr;
    return std::shared_ptr<const uint32_t>(m_store, m_bits);
}

void Bitmap32::MoveTo(float x, float y)
{
    m_penX = x;
    m_penY = y;
}

void Bitmap32::LineTo(float x, float y)
{
    LineBetween(m_penX, m_penY, x, y, m_penColor);
    m_penX = x;
    m_penY = y;
}

bool Bitmap32::TakeChanges(std::vector<PixelPos>& changes)
{
    changes.clear();
    const bool tracked = !m_changesAll;
    if (tracked) {
        std::swap(changes, m_restored);
        changes.insert(changes.end(), m_linePixels.begin() + static_cast<std::ptrdiff_t>(m_linePixelsTaken),
                       m_linePixels.end());
    }
    m_restored.clear();
    m_linePixelsTaken = m_linePixels.size();
    m_changesAll = false;
    return tracked;
}

void Bitmap32::detach(bool keepContent)
{
    if (!m_store || m_store.use_count() == 1)
        return;
    const size_t count = static_cast<size_t>(m_width) * static_cast<size_t>(m_height);
    auto store = std::make_shared<Store>(count);
    if (keepContent)
        std::memcpy(store->data, m_bits, count * sizeof(uint32_t));
    m_store = std::move(store);
    m_bits = m_store->data;
}

void Bitmap32::untrackedChange()
{
    m_version = nextVersion();
    m_cleanValid = false;
    m_linePixels.clear();
    m_linePixelsTaken = 0;
    m_changesAll = true;
    m_restored.clear();
}

void Bitmap32::trackedChange()
{
    m_version = nextVersion();
}

} // namespace fm
