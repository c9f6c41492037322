#pragma once

#include <string>

namespace fm::test {

struct EmfRect {
    int left;
    int top;
    int right;
    int bottom;
};

// Writes an EMF through libEMF: the given frame (0.01 mm) and one rectangle in device pixels of libEMF's
// reference device, filled with the colour (0xRRGGBB) and drawn without outline. False on failure.
bool WriteEmf(const std::string& path, EmfRect frame, EmfRect filled, unsigned rgb);

} // namespace fm::test
