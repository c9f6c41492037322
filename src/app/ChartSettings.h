#pragma once

#include <QString>

namespace fm {

// The chart's own settings, kept in a section of their own ("Chart") of the automatic settings file, beside
// the window's fields.
struct ChartSettings {
    bool fitAxisToAllCurves = false; // the value axis follows every curve, not only the weighted one
};

// Missing file, section or key: the defaults.
ChartSettings LoadChartSettings(const QString& iniPath);

// Leaves the file alone while every setting has its default and the file has no such section yet, so a
// user who never changes one keeps the file as before. Throws UserError "In <path> kann nicht geschrieben
// werden".
void SaveChartSettings(const QString& iniPath, const ChartSettings& settings);

} // namespace fm
