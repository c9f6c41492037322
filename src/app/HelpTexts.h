#pragma once

#include <QString>

namespace fm {

// "Hilfe" → "Bedienung": how the window is used, in short (rich text).
QString OperatingHelpText();
// "Hilfe" → "Über Farbmesser": version, licence and the libraries the program uses (rich text).
QString AboutText();

} // namespace fm
