#include "app/ChartSettings.h"

#include "settings/IniFile.h"

namespace fm {

namespace {

constexpr const char* Section = "Chart";
constexpr const char* FitAxisKey = "FitAxisToAllCurves";

} // namespace

ChartSettings LoadChartSettings(const QString& iniPath)
{
    const IniFile ini(iniPath.toStdString());
    ChartSettings settings;
    settings.fitAxisToAllCurves = ini.ReadBool(Section, FitAxisKey, false);
    return settings;
}

void SaveChartSettings(const QString& iniPath, const ChartSettings& settings)
{
    IniFile ini(iniPath.toStdString());
    if (!settings.fitAxisToAllCurves && !ini.SectionExists(Section))
        return;
    ini.WriteBool(Section, FitAxisKey, settings.fitAxisToAllCurves);
    ini.Flush();
}

} // namespace fm
