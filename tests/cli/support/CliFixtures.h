#pragma once

#include "common/FileContents.h"

#include <QColor>
#include <QImage>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace fm::test {

struct CliResult {
    int code = -1;
    std::string out;
    std::string err;
};

// Runs the tool in process.
CliResult RunTool(const std::vector<std::string>& args);

QImage UniformImage(int width, int height, QColor color);
// Grey that rises from 0 in the left column to 255 in the right one.
QImage HorizontalGradient(int width, int height);

// A scratch directory for one test; paths are returned as UTF-8 strings.
class Scratch {
public:
    Scratch();
    std::string Path(const std::string& name) const;
    std::string SavePng(const std::string& name, const QImage& image) const;
    std::string WriteText(const std::string& name, const std::string& text) const;

private:
    QTemporaryDir m_dir;
};

using fmtest::ReadText;
bool FileExists(const std::string& path);

using CsvRows = std::vector<std::vector<std::string>>;
// Splits at "\n" and ","; fails the current test when the text does not end with "\n" or holds a "\r".
CsvRows ParseCsv(const std::string& text);
double ToDouble(const std::string& text);

} // namespace fm::test
