#pragma once

#include "measure/calibration/PredictedLines.h"

#include <QList>

#include <vector>

class QCPAbstractItem;
class QCustomPlot;

namespace fm {

// Where a calibration being made puts the lamp's lines: a dashed upright line with the line's name at the
// top of the chart for each, green where a peak sits there, red where none does. They stand on the readout
// layer, which exported pictures leave out: they belong to the dialog, not to the measurement.
class LineMarks {
public:
    explicit LineMarks(QCustomPlot* chart);

    // Replaces the marks; no lines: none.
    void Show(const std::vector<PredictedLine>& lines);
    int Count() const { return static_cast<int>(m_lines.size()); }
    // "Hg 435,8" and whether its peak was found, as the mark shows them.
    QString Text(int index) const;
    bool Found(int index) const;

private:
    QCustomPlot* m_chart;
    QList<QCPAbstractItem*> m_items;
    std::vector<PredictedLine> m_lines;
};

} // namespace fm
