#pragma once

#include <cstddef>
#include <cstdint>

namespace fm {

// Reconstructs one row of a PNG from its filtered bytes: `filter` 0-4 (none, sub, up, average, Paeth),
// `previous` the row above as reconstructed (zeros above the first), `step` the bytes of one whole pixel (at
// least 1). False for another filter type, which libpng refuses.
bool Unfilter(uint8_t filter, const uint8_t* filtered, const uint8_t* previous, uint8_t* row, size_t size,
              size_t step);

} // namespace fm
