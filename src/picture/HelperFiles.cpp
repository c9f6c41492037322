/*
 * Finds the helper files beside a program. A candidate counts only when it is a regular file and,
 * for a program, also executable. The running program's folder is searched first: beside the
 * executable, then under the install's helper folder relative to it. The build tree's path is only
 * a fallback.
 */
#include "picture/HelperFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace fm {

namespace {

bool Usable(const QFileInfo& file, bool program)
{
    return file.isFile() && (!program || file.isExecutable());
}

QString InstalledPlace(const QString& programDir, const QString& name)
{
    return programDir + QStringLiteral("/" FARBMESSER_HELPER_FROM_BIN "/") + name;
}

} // namespace

QString InstalledHelperFile(const QString& programDir, const QString& name, bool program)
{
    for (const QString& candidate : {programDir + u'/' + name, InstalledPlace(programDir, name)}) {
        const QFileInfo file(candidate);
        if (Usable(file, program))
            return QDir::cleanPath(file.absoluteFilePath());
    }
    return {};
}

QString HelperFile(const QString& name, const QString& built, bool program)
{
    // Without a QCoreApplication there is no application folder to search, so only `built` is
    // tried.
    if (QCoreApplication::instance()) {
        const QString installed = InstalledHelperFile(QCoreApplication::applicationDirPath(), name, program);
        if (!installed.isEmpty())
            return installed;
    }
    const QFileInfo file(built);
    return !built.isEmpty() && Usable(file, program) ? file.filePath() : QString();
}

QString ExpectedHelperFile(const QString& name)
{
    return QDir::cleanPath(InstalledPlace(QCoreApplication::applicationDirPath(), name));
}

} // namespace fm
