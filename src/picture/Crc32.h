#pragma once

#include <cstddef>
#include <cstdint>

namespace fm {

// The CRC-32 of zlib and PNG chunks (reflected polynomial 0xEDB88320), carried on from `crc` over the bytes:
// Crc32(Crc32(0, a), b) is the CRC of a followed by b.
uint32_t Crc32(uint32_t crc, const uint8_t* data, size_t size);

} // namespace fm
