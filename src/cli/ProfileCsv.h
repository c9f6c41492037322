#pragma once

#include "measure/Profile.h"
#include "measure/Saturation.h"

#include <string>

namespace fm {

// The shortest text that reads back as the same double, with a decimal point ("-0" for negative zero).
std::string FormatCsvNumber(double value);

// The profile as CSV with "\n" line ends: wavelength and the four curves in absolute mode, wavelength and
// the weighted curve in relative mode. With saturation marks a last column "saturated" holds 1 for a marked
// position, 0 otherwise.
std::string ProfileCsv(const ProfileSeries& profile, bool relative,
                       const SaturationMarks* saturation = nullptr);

} // namespace fm
