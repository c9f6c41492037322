#pragma once

#include <QString>
#include <QStringList>

#include <string>

namespace fmtest {

struct Ran {
    int code = -1;
    std::string out;
    std::string err;
};

// Runs a program to its end (at most two minutes); code -1 when it could not start or did not end normally.
Ran RunProgram(const QString& program, const QStringList& args, const QString& workingDirectory = {});

// Where the build put a file (configured manual pages, metainfo), and where the sources keep one.
QString BuildPath(const QString& relative);
QString SourcePath(const QString& relative);

} // namespace fmtest
