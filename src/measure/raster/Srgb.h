#pragma once

namespace fm {

// The sRGB transfer function (IEC 61966-2-1) on a 0..1 scale, carried on beyond 1 by the same power law:
// a camera code to the light it stands for, and back.
double SrgbDecode(double code);
double SrgbEncode(double light);

// The light of an 8-bit channel code (clamped to 0..255), on the 0..1 scale.
double CodeLight(double code);

} // namespace fm
