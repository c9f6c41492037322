#pragma once

#include "measure/raster/Bitmap32.h"
#include "measure/raster/PictureRegion.h"

#include <string>

namespace fm {

// What a picture file is for: its name in messages.
enum class PictureRole { Picture, DarkPicture };

// The picture in the file, or only the region's pixels of it (a compact bitmap of the picture's size,
// Bitmap32::Compact).
// Throws UserError with UnreadablePictureMessage when the file gives none, with IncompletePictureMessage when
// its data ends before the picture does, and the decoder's own errors (a file that cannot be opened, a
// picture too large).
Bitmap32 LoadPictureFile(const std::string& path, PictureRole role,
                         const PictureRegion& region = PictureRegion::Everything());

// "Datei <path> ist unvollständig: ab Zeile 144 fehlen die Bilddaten" for a picture whose data ends at
// that row (the readout's y), "...: die Bilddaten enden vorzeitig" when the cut spoils all of it (row 0).
std::string IncompletePictureMessage(const std::string& path, PictureRole role, int missingFromRow);

// Why a file gave no picture: "<Datei|Dunkelbild> <path> gibt es nicht" when there is no such file,
// otherwise "... enthält kein lesbares Bild".
std::string UnreadablePictureMessage(const std::string& path, PictureRole role);

} // namespace fm
