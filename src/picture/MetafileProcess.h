#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <chrono>

namespace fm {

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
