/*
 * Reads a whole file back: ReadAll through Qt, giving empty bytes when the file cannot be opened,
 * and ReadText in binary mode so line endings stay as written.
 */
#include "common/FileContents.h"

#include <QFile>

#include <fstream>
#include <sstream>

namespace fmtest {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::string ReadText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace fmtest
