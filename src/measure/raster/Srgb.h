#pragma once

namespace fm {

// The sRGB transfer function (IEC 61966-2-1) on a 0..1 scale, carried on beyond 1 by the same power law:
// a camera code to the light it stands for, and back.
double SrgbDecode(double code);
double SrgbEncode(double light);

} // namespace fm
