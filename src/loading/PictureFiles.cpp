#include "loading/PictureFiles.h"

#include "common/UserError.h"
#include "picture/DecodePicture.h"

#include <QString>

#include <filesystem>
#include <system_error>

namespace fm {

namespace {

std::string RoleName(PictureRole role)
{
    return role == PictureRole::DarkPicture ? "Dunkelbild " : "Datei ";
}

} // namespace

Bitmap32 LoadPictureFile(const std::string& path, PictureRole role, const PictureRegion& region)
{
    // Decoded straight into the bitmap where the decoder allows, so that a large picture is held once.
    Bitmap32 picture;
    int missingFromRow = -1;
    if (!DecodePictureRegion(QString::fromStdString(path), region, picture, &missingFromRow))
        throw UserError(UnreadablePictureMessage(path, role));
    // Grey fill measured as light would be a wrong spectrum with no word.
    if (missingFromRow >= 0)
        throw UserError(IncompletePictureMessage(path, role, missingFromRow));
    return picture;
}

std::string IncompletePictureMessage(const std::string& path, PictureRole role, int missingFromRow)
{
    return RoleName(role) + path + " ist unvollständig: " +
           (missingFromRow > 0 ? "ab Zeile " + std::to_string(missingFromRow) + " fehlen die Bilddaten"
                               : std::string("die Bilddaten enden vorzeitig"));
}

std::string UnreadablePictureMessage(const std::string& path, PictureRole role)
{
    std::error_code error;
    const bool exists = std::filesystem::exists(path, error);
    return RoleName(role) + path + (exists || error ? " enthält kein lesbares Bild" : " gibt es nicht");
}

} // namespace fm
