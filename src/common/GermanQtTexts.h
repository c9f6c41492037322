#pragma once

class QCoreApplication;

namespace fm {

// Installs Qt's own German texts (file dialogs, message box buttons, the line edits' context menu) from Qt's
// translations folder, so that they match the program's German captions whatever the user's locale. False
// when the translations are not installed; Qt's English texts stay then.
bool InstallGermanQtTexts(QCoreApplication& app);

} // namespace fm
