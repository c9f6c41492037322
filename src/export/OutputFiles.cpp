#include "export/OutputFiles.h"

#include "common/UserError.h"
#include "export/OutputTarget.h"
#include "export/WriteError.h"
#include "picture/RasterCodec.h"

#include <QByteArray>
#include <QSaveFile>
#include <QString>

#include <filesystem>
#include <system_error>

namespace fm {

namespace {

UserError cannotWrite(const std::string& path)
{
    return UserError("In " + path + " kann nicht geschrieben werden");
}

} // namespace

void WriteFileAtomically(const std::string& path, std::string_view bytes)
{
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly))
        throw cannotWrite(path);
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
        !file.commit())
        throw cannotWrite(path);
}

std::string EncodePng(const Bitmap32& bitmap, const std::string& path)
{
    if (bitmap.Empty())
        throw cannotWrite(path);
    std::string bytes;
    if (!TheRasterCodec().encodePng(bitmap, bytes))
        throw cannotWrite(path);
    return bytes;
}

void WriteBitmapPng(const Bitmap32& bitmap, const std::string& path)
{
    WriteOutputFile(path, EncodePng(bitmap, path));
}

void EnsureDirectory(const std::string& path)
{
    std::error_code error;
    std::filesystem::create_directories(path, error);
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored))
        return;
    if (std::filesystem::exists(path, ignored))
        throw WriteError(cannotWrite(path).what(), "es ist eine Datei, kein Verzeichnis");
    throw CannotWrite(path, error.value());
}

} // namespace fm
