#pragma once

#include "measure/TMeasureParams.h"

namespace fm {

class TFormMain;

// The texts of the window's ten parameter fields, as an update reads them.
MeasureFieldTexts WindowFieldTexts(const TFormMain& window);

} // namespace fm
