#pragma once

#include "WindowFixture.h"

#include <QImage>

namespace fm {
class PhotometryMenu;
}

namespace fmtest {

// Sets the line to y from x 0 to x 400 with 400 to 800 nm (position i at x = i and i + 400 nm) and a strip of
// one sample, and recalculates as Enter in a field does.
void SetHorizontalLine(fm::TFormMain& window, int y);

// Grey 100 with columns 200 to 259 clipped in red: positions 200 to 258 (600 to 658 nm) of the line above are
// marked.
QImage ClippedPicture(int width = 600, int height = 300);

// The window's "Messung" menu, which its extras hold.
fm::PhotometryMenu& PhotometryOf(fm::TFormMain& window);

} // namespace fmtest
