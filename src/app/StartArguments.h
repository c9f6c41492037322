#pragma once

#include <QStringList>

namespace fm {

class TFormMain;

// Opens the picture handed over on the command line (the desktop's "Öffnen mit") as a dropped file opens,
// by its absolute path, so that the name remembered for the next start holds from any folder. The window
// shows one picture: of several, the first opens and a message says that the others do not.
void OpenStartArguments(TFormMain& window, const QStringList& arguments);

} // namespace fm
