#include "measure/raster/LargeBuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace fm {

namespace {

#if defined(__linux__)
constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kMapThreshold = size_t(4) << 20;
constexpr size_t kPageSize = 4096;

// Anonymous pages for `bytes`, rounded up to whole pages, with `flags` beside the usual ones.
void* mapPages(size_t bytes, int flags, size_t& mapped)
{
    const size_t length = (bytes + kPageSize - 1) / kPageSize * kPageSize;
    void* base = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | flags, -1, 0);
    if (base == MAP_FAILED)
        return nullptr;
    mapped = length;
    return base;
}

void* mapSparse(size_t bytes, size_t& mapped)
{
    void* base = mapPages(bytes, MAP_NORESERVE, mapped);
    // Where transparent huge pages are always on, one written pixel would commit 2 MiB.
    if (base)
        ::madvise(base, mapped, MADV_NOHUGEPAGE);
    return base;
}

void* mapPopulated(size_t bytes, size_t& mapped)
{
    return mapPages(bytes, MAP_POPULATE, mapped);
}

void* mapZeroed(size_t bytes, size_t& mapped)
{
    const size_t length = (bytes + kPageSize - 1) / kPageSize * kPageSize;
    const size_t reserve = length + kHugePage;
    void* base = ::mmap(nullptr, reserve, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(base);
    const uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > start)
        ::munmap(base, aligned - start);
    const uintptr_t end = aligned + length;
    if (start + reserve > end)
        ::munmap(reinterpret_cast<void*>(end), start + reserve - end);
    // Only advice: without huge pages the buffer works the same, just with more faults.
    ::madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
    mapped = length;
    return reinterpret_cast<void*>(aligned);
}
#endif

} // namespace

LargeBuffer::LargeBuffer(size_t bytes, PageUse use) : m_bytes(bytes)
{
    if (bytes == 0)
        return;
#if defined(__linux__)
    void* (*map)(size_t, size_t&) = nullptr;
    if (use == PageUse::Sparse && bytes >= kPageSize)
        map = mapSparse;
    // Below the huge pages' size: one call provides all pages, where the writes would fault on each.
    else if (use == PageUse::Populated && bytes >= kPageSize && bytes < kMapThreshold)
        map = mapPopulated;
    else if (bytes >= kMapThreshold)
        map = mapZeroed;
    if (map) {
        m_data = map(bytes, m_mapped);
        if (!m_data)
            throw std::bad_alloc();
        return;
    }
#endif
    m_data = std::calloc(bytes, 1);
    if (!m_data)
        throw std::bad_alloc();
}

void LargeBuffer::Populate(size_t offset, size_t bytes) const
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    if (!m_mapped || offset >= m_mapped || bytes == 0)
        return;
    const size_t first = offset / kPageSize * kPageSize;
    const size_t end = std::min(offset + bytes, m_mapped);
    ::madvise(static_cast<char*>(m_data) + first, end - first, MADV_POPULATE_WRITE);
#else
    (void)offset;
    (void)bytes;
#endif
}

LargeBuffer::LargeBuffer(LargeBuffer&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_bytes(std::exchange(other.m_bytes, 0)),
      m_mapped(std::exchange(other.m_mapped, 0))
{
}

LargeBuffer& LargeBuffer::operator=(LargeBuffer&& other) noexcept
{
    if (this != &other) {
        release();
        m_data = std::exchange(other.m_data, nullptr);
        m_bytes = std::exchange(other.m_bytes, 0);
        m_mapped = std::exchange(other.m_mapped, 0);
    }
    return *this;
}

LargeBuffer::~LargeBuffer()
{
    release();
}

void LargeBuffer::release()
{
#if defined(__linux__)
    if (m_mapped) {
        ::munmap(m_data, m_mapped);
        m_data = nullptr;
        m_mapped = 0;
        return;
    }
#endif
    std::free(m_data);
    m_data = nullptr;
}

} // namespace fm
