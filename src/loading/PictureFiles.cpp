#include "loading/PictureFiles.h"

#include "common/UserError.h"
#include "picture/DecodePicture.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <filesystem>
#include <optional>
#include <system_error>

#include <unistd.h>

namespace fm {

namespace {

bool qtKeepsName(const std::string& path)
{
    return QFile::encodeName(QFile::decodeName(QByteArray::fromStdString(path))).toStdString() == path;
}

// The name the decoder gets for a file. Qt holds file names as UTF-16 and turns them back into UTF-8, so a
// name whose bytes are not UTF-8 (a Latin-1 name from an old memory card, say) would come back as another
// name. Such a file is reached through a symbolic link with a UTF-8 name in a folder of its own, which keeps
// the extension (metafiles are told by it); messages get the file's own name back.
class NameForQt {
public:
    explicit NameForQt(const std::string& path) : m_path(path)
    {
        if (qtKeepsName(path)) {
            m_name = QFile::decodeName(QByteArray::fromStdString(path));
            return;
        }
        std::string extension = std::filesystem::path(path).extension().string();
        if (!qtKeepsName(extension))
            extension.clear();
        std::error_code error;
        const std::filesystem::path target = std::filesystem::absolute(path, error);
        m_folder.emplace();
        const QString link = m_folder->filePath(QStringLiteral("bild") + QString::fromStdString(extension));
        if (error || !m_folder->isValid() ||
            ::symlink(target.c_str(), QFile::encodeName(link).constData()) != 0) {
            m_name = QFile::decodeName(QByteArray::fromStdString(path)); // gives no picture
            return;
        }
        m_name = link;
    }

    const QString& Name() const { return m_name; }
    bool Linked() const { return m_folder.has_value(); }

    std::string Restore(std::string message) const
    {
        const std::string link = m_name.toStdString();
        for (size_t at = message.find(link); at != std::string::npos;
             at = message.find(link, at + m_path.size()))
            message.replace(at, link.size(), m_path);
        return message;
    }

private:
    std::string m_path;
    QString m_name;
    std::optional<QTemporaryDir> m_folder;
};

std::string RoleName(PictureRole role)
{
    return role == PictureRole::DarkPicture ? "Dunkelbild " : "Datei ";
}

} // namespace

Bitmap32 LoadPictureFile(const std::string& path, PictureRole role, const PictureRegion& region)
{
    // Decoded straight into the bitmap where the decoder allows, so that a large picture is held once.
    Bitmap32 picture;
    const NameForQt name(path);
    bool decoded = false;
    int missingFromRow = -1;
    try {
        decoded = DecodePictureStrip(name.Name(), region, picture, &missingFromRow);
    } catch (const UserError& error) {
        if (!name.Linked())
            throw;
        throw InputError(name.Restore(error.what()));
    }
    if (!decoded)
        throw InputError(UnreadablePictureMessage(path, role));
    // Grey fill measured as light would be a wrong spectrum with no word.
    if (missingFromRow >= 0)
        throw InputError(IncompletePictureMessage(path, role, missingFromRow));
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
