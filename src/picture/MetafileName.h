#pragma once

#include <QString>

namespace fm {

// True when the extension (from the last dot after the last "/", "\\" or ":") is ".wmf" or ".emf" in any
// case. A separator after the last dot would be part of the extension, so the extension is ".wmf" or ".emf"
// exactly when the name ends with it.
inline bool IsMetafileName(const QString& fileName)
{
    return fileName.endsWith(u".wmf", Qt::CaseInsensitive) || fileName.endsWith(u".emf", Qt::CaseInsensitive);
}

} // namespace fm
