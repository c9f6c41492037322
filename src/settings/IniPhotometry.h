#pragma once

#include "settings/IniFile.h"

#include <string>

namespace fm {

// The photometry options as stored in their own INI section, beside the form's.
struct PhotometrySettings {
    bool linearLight = false;
    std::string darkPicture; // path; empty: no dark picture
    bool absorbance = false;

    bool AnyOn() const { return linearLight || !darkPicture.empty() || absorbance; }
    bool operator==(const PhotometrySettings&) const = default;
};

inline constexpr const char* kPhotometrySection = "Photometrie";

// The section's values; a missing section or key leaves the option off.
PhotometrySettings ReadPhotometrySettings(const IniFile& ini);

// Writes the section (not flushed). With every option off and no such section in the file, writes nothing,
// so that a file that never had photometry stays as it was.
void WritePhotometrySettings(IniFile& ini, const PhotometrySettings& settings);

} // namespace fm
