#pragma once

// Whole files read back, for the tests that check what was written.
#include <QByteArray>
#include <QString>

#include <string>

namespace fmtest {

// The bytes of a file; empty when it cannot be read.
QByteArray ReadAll(const QString& path);
std::string ReadText(const std::string& path);

} // namespace fmtest
