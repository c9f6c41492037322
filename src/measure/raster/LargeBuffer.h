#pragma once

#include <cstddef>

namespace fm {

// How a picture-sized buffer is filled: all of it, or only a few rows and columns (the strip a measurement
// reads). A sparse buffer takes memory only for the pages written; huge pages would commit 2 MiB for each
// pixel written. A populated one is all written soon after: its pages are provided at once, not with a fault
// each (a compact bitmap's strip).
enum class PageUse { Dense, Sparse, Populated };

// Zeroed memory for picture-sized buffers. Large ones come straight from the kernel, already zero, on
// 2 MiB boundaries and marked for huge pages: touching a fresh 4 KiB page costs a fault each, and a
// 24-megapixel picture has 23,000 of them. Throws std::bad_alloc when there is no memory.
class LargeBuffer {
public:
    LargeBuffer() = default;
    explicit LargeBuffer(size_t bytes, PageUse use = PageUse::Dense);
    LargeBuffer(LargeBuffer&& other) noexcept;
    LargeBuffer& operator=(LargeBuffer&& other) noexcept;
    LargeBuffer(const LargeBuffer&) = delete;
    LargeBuffer& operator=(const LargeBuffer&) = delete;
    ~LargeBuffer();

    void* Data() const { return m_data; }
    // Asks the kernel to provide the pages of bytes [offset, offset + bytes) at once, rather than a fault
    // per page as they are first written; only advice, for the rows that a sparse buffer is about to get.
    void Populate(size_t offset, size_t bytes) const;

private:
    void release();

    void* m_data = nullptr;
    size_t m_bytes = 0;
    size_t m_mapped = 0;
};

} // namespace fm
