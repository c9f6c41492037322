#include "settings/IniPhotometry.h"

namespace fm {

namespace {

constexpr const char* kLinearKey = "LinearesLicht";
constexpr const char* kDarkKey = "Dunkelbild";
constexpr const char* kAbsorbanceKey = "Absorbanz";

} // namespace

PhotometrySettings ReadPhotometrySettings(const IniFile& ini)
{
    PhotometrySettings settings;
    settings.linearLight = ini.ReadBool(kPhotometrySection, kLinearKey, false);
    settings.darkPicture = ini.ReadString(kPhotometrySection, kDarkKey, "");
    settings.absorbance = ini.ReadBool(kPhotometrySection, kAbsorbanceKey, false);
    return settings;
}

void WritePhotometrySettings(IniFile& ini, const PhotometrySettings& settings)
{
    if (!settings.AnyOn() && !ini.SectionExists(kPhotometrySection))
        return;
    ini.WriteBool(kPhotometrySection, kLinearKey, settings.linearLight);
    ini.WriteString(kPhotometrySection, kDarkKey, settings.darkPicture);
    ini.WriteBool(kPhotometrySection, kAbsorbanceKey, settings.absorbance);
}

} // namespace fm
