#pragma once

#include "measure/raster/Bitmap32.h"
#include "measure/raster/PictureRegion.h"
#include "picture/RawOutcome.h"

#include <QByteArray>
#include <QString>

namespace fm {

// Whether a file's first bytes (at least 16) are those of a container that camera raw files come in: TIFF
// (DNG, CR2, NEF, ARW, PEF and more), Olympus, Panasonic, Fujifilm, Canon CR3 and CRW, Minolta, Sigma.
bool LooksLikeRawContainer(const QByteArray& head);
// Whether they are TIFF's: such a file may as well be a plain TIFF picture.
bool LooksLikeTiff(const QByteArray& head);

// Reads a camera raw file in the raw helper. The bitmap gets the picture's size and carries the photosites
// (Bitmap32::RawMosaic); its pixels are LibRaw's demosaiced picture for the whole picture, else 0 (sparse),
// for a measurement that shows nothing, whose mosaic then holds only the region's rows (and a margin). The
// other outcomes but RawOutcome::Unsupported leave the bitmap empty for another decoder to try. Throws
// UserError "Datei %1 kann nicht gemessen werden: %2" for a raw file that cannot be measured, and the error
// of a picture that is too large.
RawOutcome ReadRawFile(const QString& fileName, const PictureRegion& region, Bitmap32& bitmap);

// The error for a file that looked like a raw file and gave no picture: "Die Rohdatei %1 ist beschädigt oder
// unvollständig" (RawOutcome::Damaged), "Rohdateien können nicht gelesen werden: das Hilfsprogramm
// farbmesser-raw fehlt" (RawOutcome::NoHelper), "Datei %1 kann nicht gemessen werden: sie ist beschädigt oder
// eine Rohdatei einer Kamera, die nicht unterstützt wird" (RawOutcome::NotRaw).
[[noreturn]] void ThrowRawFailure(const QString& fileName, RawOutcome outcome);

} // namespace fm
