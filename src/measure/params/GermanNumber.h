#pragma once

#include <string>

namespace fm {

// A number for a German message: decimal comma, at most `decimals` places, trailing zeros dropped
// ("546,074", "312,5", "140"); from 1e22 on in the shortest exponent form ("1e300").
std::string GermanNumber(double value, int decimals);

} // namespace fm
