#pragma once

#include <QImage>

#include <string>
#include <vector>

namespace fmbench {

// A photo of a spectrum: a dark frame with a coloured band across its middle and sensor grain.
QImage SpectrumPhoto(int width, int height);

// Runs the command-line tool as a user would and waits for it; true when it succeeded.
bool RunTool(const std::vector<std::string>& arguments);
// Runs a program once more and gives its peak resident memory in KiB (-1 when it failed).
long PeakKiBOfRun(const std::vector<std::string>& arguments);

} // namespace fmbench
