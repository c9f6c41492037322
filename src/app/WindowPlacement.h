#pragma once

#include <QRect>
#include <QString>

#include <optional>

namespace fm {

// The frame's place and size on screen, kept in a section of its own ("Fenster") of the settings file.
struct WindowPlacement {
    QRect normal; // where the frame is when not maximised
    bool maximized = false;
    bool operator==(const WindowPlacement&) const = default;
};

// None when the file has no such section or it holds no usable size.
std::optional<WindowPlacement> LoadWindowPlacement(const QString& iniPath);

// Leaves the file alone while the placement is `unchanged` and the file has no such section yet, so that a
// user who never moves the window keeps the file as before. Throws UserError "In <path> kann nicht
// geschrieben werden".
void SaveWindowPlacement(const QString& iniPath, const WindowPlacement& placement, bool unchanged);

// The rectangle moved and shrunk to lie within `available` (the screen's free area), so that a frame stored
// on a larger or another screen opens where it can be reached.
QRect FitIntoScreen(const QRect& wanted, const QRect& available);

} // namespace fm
