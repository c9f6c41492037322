#pragma once

#include <cstddef>
#include <cstdint>

namespace fm {

// zlib's Adler-32 carried on from `adler` (1 for none yet) over the bytes.
uint32_t Adler32(uint32_t adler, const uint8_t* data, size_t size);

} // namespace fm
