#pragma once

#include <QString>

namespace fm {

class SpectrumChart;

// Writes the chart as it is shown, without the pointer readout: SVG or PDF by the name's extension, PNG
// for ".png" or a name without extension. SVG and PDF have the chart's size, PNG twice its size for print.
// Throws UserError for another extension and "In <path> kann nicht geschrieben werden" when writing fails;
// a failed write leaves no half file. Written with WriteOutputFile, without waiting for a pipe's reader.
void WriteChartImage(SpectrumChart& chart, const QString& path);

} // namespace fm
