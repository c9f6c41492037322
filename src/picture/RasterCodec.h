#pragma once

#include "measure/raster/Bitmap32.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <string>

namespace fm {

// What only Qt Gui's image classes do: the formats that Qt's image plugins read, metafiles drawn by their
// helper, PNG encoding. The window links them; the command line loads them as a module when a picture needs
// them, since linking Qt Gui took most of its start-up time (JPEG needs none of it).
struct RasterCodec {
    // Decodes an opened picture file in any format Qt reads into the bitmap (alpha 255); false when it gives
    // no picture. Throws UserError for a picture beyond 2 GiB.
    bool (*decodeRaster)(QFile& file, const QString& fileName, Bitmap32& bitmap);
    // Draws a metafile's bytes into the bitmap. Throws UserError as RenderMetafile does.
    void (*drawMetafile)(const QByteArray& data, Bitmap32& bitmap);
    // The bitmap as an opaque PNG file's bytes; false when encoding fails.
    bool (*encodePng)(const Bitmap32& bitmap, std::string& bytes);
};

// The codec linked into the program, else the one of the module beside the program, where the install puts
// it, or in the build tree. Throws UserError "Das Modul farbmesser-qtimage fehlt: ..." when there is none.
const RasterCodec& TheRasterCodec();

} // namespace fm
