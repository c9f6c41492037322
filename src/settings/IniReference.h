#pragma once

#include "measure/profile/Series.h"
#include "settings/IniFile.h"

#include <string>

namespace fm {

// The captured reference in its own INI section, beside the form's: the picture it was taken from and its
// points (wavelength and value, position by position), so that the next start divides by the same curve.
struct ReferenceSettings {
    std::string picture; // the picture's path as the window named it
    Series reference;    // empty: no reference
};

inline constexpr const char* kReferenceSection = "Referenz";

// The section's values; a missing section gives no reference. A section that cannot be understood (a point
// not two numbers, a count beyond the points stored) throws UserError naming the key.
ReferenceSettings ReadReferenceSettings(const IniFile& ini);

// Writes the section (not flushed). Without a reference and without such a section in the file, writes
// nothing, so that a file that never had a reference stays as it was; with one there, writes an empty one.
void WriteReferenceSettings(IniFile& ini, const ReferenceSettings& settings);

} // namespace fm
