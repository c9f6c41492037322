#include "app/WindowPlacement.h"

#include "settings/IniFile.h"

#include <algorithm>

namespace fm {

namespace {

constexpr const char* kPlacementSection = "Fenster";

} // namespace

std::optional<WindowPlacement> LoadWindowPlacement(const QString& iniPath)
{
    const IniFile ini(iniPath.toStdString());
    if (!ini.SectionExists(kPlacementSection))
        return std::nullopt;
    WindowPlacement placement;
    placement.normal = QRect(
        ini.ReadInteger(kPlacementSection, "Links", 0), ini.ReadInteger(kPlacementSection, "Oben", 0),
        ini.ReadInteger(kPlacementSection, "Breite", 0), ini.ReadInteger(kPlacementSection, "Hoehe", 0));
    placement.maximized = ini.ReadBool(kPlacementSection, "Maximiert", false);
    if (placement.normal.width() <= 0 || placement.normal.height() <= 0)
        return std::nullopt;
    return placement;
}

void SaveWindowPlacement(const QString& iniPath, const WindowPlacement& placement, bool unchanged)
{
    IniFile ini(iniPath.toStdString());
    if (unchanged && !ini.SectionExists(kPlacementSection))
        return;
    ini.WriteInteger(kPlacementSection, "Links", placement.normal.x());
    ini.WriteInteger(kPlacementSection, "Oben", placement.normal.y());
    ini.WriteInteger(kPlacementSection, "Breite", placement.normal.width());
    ini.WriteInteger(kPlacementSection, "Hoehe", placement.normal.height());
    ini.WriteBool(kPlacementSection, "Maximiert", placement.maximized);
    ini.Flush();
}

QRect FitIntoScreen(const QRect& wanted, const QRect& available)
{
    if (available.isEmpty())
        return wanted;
    QRect fitted(wanted.topLeft(), QSize(std::min(wanted.width(), available.width()),
                                         std::min(wanted.height(), available.height())));
    fitted.moveLeft(std::clamp(fitted.left(), available.left(), available.right() + 1 - fitted.width()));
    fitted.moveTop(std::clamp(fitted.top(), available.top(), available.bottom() + 1 - fitted.height()));
    return fitted;
}

} // namespace fm
