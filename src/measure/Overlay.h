#pragma once

#include "measure/Bitmap32.h"
#include "measure/TMeasureParams.h"

#include <array>

namespace fm {

inline constexpr std::array<float, 4> MarkWavelengths = {405, 436, 546, 692};
inline constexpr uint32_t OverlayColor = 0xFFFFFFFF;

// Draws the measurement line, the strip outline and the wavelength ticks into the bitmap.
void DrawOverlay(Bitmap32& display, const TMeasureParams& params);
// One tick across the line at the given wavelength.
void DrawWavelengthMark(Bitmap32& display, const TMeasureParams& params, float wavelength);

} // namespace fm
