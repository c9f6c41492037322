// The command line's module farbmesser-qtimage: the Qt Gui part of picture decoding and encoding. The
// program finds it through its entry farbmesser_raster_codec (QtRaster.cpp), which the link keeps.
#include "picture/QtRaster.h"
