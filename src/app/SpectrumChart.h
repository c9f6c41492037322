#pragma once

#include "measure/profile/Profile.h"
#include "measure/profile/Saturation.h"

#include <qcustomplot.h>

#include <vector>

class QLabel;

namespace fm {

class SaturationBand;

// The chart: red, green and blue curves and the weighted curve on top, points in the order added.
class SpectrumChart : public QCustomPlot {
    Q_OBJECT
public:
    explicit SpectrumChart(QWidget* parent = nullptr);

    QCPCurve* SeriesR() const { return m_seriesR; }
    QCPCurve* SeriesG() const { return m_seriesG; }
    QCPCurve* SeriesB() const { return m_seriesB; }
    QCPCurve* SeriesAll() const { return m_seriesAll; }
    // The absorbance on its own axis at the right and in the legend, shown only while the result carries a
    // value of it: no axis without its curve.
    QCPCurve* SeriesAbsorbance() const { return m_seriesAbsorbance; }

    // Replaces the four curves (and the absorbance) by the result's points, and marks the stretches whose
    // samples reached 255 with a light band behind the curves.
    void ShowResult(const MeasureResult& result);
    // Fixes the value axis at 0..maximum; a maximum of 0 shows an empty axis from 0.
    void SetLeftMaximum(double maximum);
    double LeftMaximum() const { return m_leftMaximum; }

    // A line of text over the middle of the curves; an empty text removes it.
    void SetNotice(const QString& text);
    QString Notice() const;
    // A short message before the notice ("Referenz festgelegt: …", "Gespeichert: …"), until the next notice
    // replaces both. It tells of something done, not of the curves: exported pictures leave it out.
    void Announce(const QString& text);
    void ShowAnnouncement(bool shown);

    // Whether the value axis is to follow every curve instead of the weighted one alone. Only a flag here:
    // whoever sets the axis reads it.
    bool FitAxisToAllCurves() const { return m_fitAxisToAllCurves; }
    void SetFitAxisToAllCurves(bool fit) { m_fitAxisToAllCurves = fit; }

    const std::vector<WavelengthRange>& SaturatedRanges() const;
    // A line of state in a top corner of the chart ("kalibriert: …", "linear · Dunkelbild"), placed by its
    // owner at the chart's top; where it would cover the legend (a narrow window), it goes just below it.
    void AddCornerLabel(QLabel* label);
    void PlaceCornerLabels();
    const std::vector<QLabel*>& CornerLabels() const { return m_cornerLabels; }

    // The layer of the pointer readout, drawn over the curves; left out of exported pictures.
    QCPLayer* ReadoutLayer() const { return layer(QStringLiteral("readout")); }

signals:
    // After the curves have been replaced by a new result.
    void ProfileShown();

private:
    QCPCurve* addSeries(const char* name, const char* title, const QColor& color, int width);

    QCPCurve* m_seriesR;
    QCPCurve* m_seriesG;
    QCPCurve* m_seriesB;
    QCPCurve* m_seriesAll;
    QCPCurve* m_seriesAbsorbance;
    double m_leftMaximum = 0;
    SaturationBand* m_saturationBand;
    void showNotice();

    std::vector<QLabel*> m_cornerLabels;

    QCPItemText* m_notice;
    QString m_noticeText;
    QString m_announcement;
    bool m_announcementShown = true;
    bool m_fitAxisToAllCurves = false;
};

} // namespace fm
