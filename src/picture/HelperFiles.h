#pragma once

#include <QString>

namespace fm {

// A file that the programs keep beside them (the metafile helper, the command line's picture module), for a
// program in programDir: beside it, or where the install puts helpers relative to it. Empty when it is in
// neither place, or, for a program, cannot be run there.
QString InstalledHelperFile(const QString& programDir, const QString& name, bool program);

// The same for the running program, else `built` (the build tree's, for tests); empty when none is there.
QString HelperFile(const QString& name, const QString& built, bool program);

// Where the install puts the file for the running program: the place to name when it is missing.
QString ExpectedHelperFile(const QString& name);

} // namespace fm
