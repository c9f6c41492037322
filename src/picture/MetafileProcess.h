#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <chrono>

namespace fm {

// True when the extension (from the last dot after the last "/", "\\" or ":") is ".wmf" or ".emf" in any
// case.
bool IsMetafileName(const QString& fileName);

// Draws a WMF or EMF (told apart by content) antialiased at its own size onto white, as Format_RGB32, in
// the helper program: the metafile libraries are not trusted with damaged files, and only the helper may
// link them. Throws UserError "Metadatei ist ungültig" when the data is no metafile that can be drawn, and
// "Metadateien können nicht gelesen werden: das Hilfsprogramm farbmesser-metafile fehlt" without the helper.
QImage RenderMetafile(const QByteArray& data);

// Limits of one run of the metafile helper; a run that breaks one counts as an invalid metafile.
struct MetafileProcessLimits {
    std::chrono::milliseconds time{15000};
    qint64 memoryBytes = qint64(4) << 30; // address space; not applied in sanitizer builds
};

// The helper program "farbmesser-metafile" beside the running program or where the install puts it
// relative to the program, else the one of the build tree; empty when there is none.
QString MetafileHelperPath();
// The same for a program in programDir, without the build tree.
QString MetafileHelperPathFrom(const QString& programDir);

// Draws the metafile in the helper program, which reads the metafile on its standard input and writes
// the picture on its standard output (MetafilePipe.h). Throws UserError "Metadatei ist ungültig" when the
// helper refuses the data, crashes, exceeds a limit or answers nonsense; returns a null image when the
// helper cannot be started at all.
QImage RenderMetafileInHelper(const QString& helper, const QByteArray& data,
                              const MetafileProcessLimits& limits = {});

} // namespace fm
