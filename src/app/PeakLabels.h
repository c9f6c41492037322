#pragma once

#include "measure/calibration/Peaks.h"

#include <QList>
#include <QMetaObject>

#include <vector>

class QCPItemText;
class QCustomPlot;

namespace fm {

// The wavelengths of peaks written above them on a chart, to 0.1 nm. A label that would overlap the label
// of a higher peak is left out, at every layout of the chart: clusters and noise keep the strong ones
// readable.
class PeakLabels {
public:
    explicit PeakLabels(QCustomPlot* chart);
    ~PeakLabels();

    // Replaces the labels by one per peak, at the peak's wavelength and height; no peaks: none.
    void Show(const std::vector<Peak>& peaks);
    int Count() const { return static_cast<int>(m_items.size()); }
    QString Text(int index) const;
    // Whether the label stands on the chart (not left out for a higher one); as of the last layout.
    bool Shown(int index) const;

private:
    void declutter();

    QCustomPlot* m_chart;
    QList<QCPItemText*> m_items;
    std::vector<double> m_heights;
    QMetaObject::Connection m_layout;
};

} // namespace fm
