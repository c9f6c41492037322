#include "app/SpectrumChart.h"

#include "app/SaturationBand.h"

namespace fm {

namespace {

void setCurve(QCPCurve* curve, const Series& series)
{
    auto data = QSharedPointer<QCPCurveDataContainer>::create();
    QVector<QCPCurveData> points;
    points.reserve(series.Count());
    // The running index keeps the points in the order added; wavelengths may fall or repeat.
    int index = 0;
    for (const SeriesPoint& p : series.Points())
        points.append(QCPCurveData(index++, p.x, p.y));
    data->set(points, true);
    curve->setData(data);
}

} // namespace

SpectrumChart::SpectrumChart(QWidget* parent) : QCustomPlot(parent)
{
    setBackground(Qt::white);
    legend->setVisible(false);
    setNoAntialiasingOnDrag(true);
    // Saturation bands lie under the grid and the curves; the readout above them gets its own buffer so that
    // following the pointer replots nothing else.
    addLayer(QStringLiteral("saturation"), layer(QStringLiteral("grid")), limBelow);
    m_saturationBand = new SaturationBand(this, QStringLiteral("saturation"));
    addLayer(QStringLiteral("readout"), layer(QStringLiteral("main")), limAbove);
    ReadoutLayer()->setMode(QCPLayer::lmBuffered);
    m_seriesR = addSeries("SeriesR", QColor(255, 0, 0), 1);
    m_seriesG = addSeries("SeriesG", QColor(0, 206, 0), 1);
    m_seriesB = addSeries("SeriesB", QColor(0, 0, 255), 1);
    m_seriesAll = addSeries("SeriesAll", QColor(0, 0, 0), 3);
    yAxis->setRange(0, 1);
    xAxis->setRange(0, 1);
}

QCPCurve* SpectrumChart::addSeries(const char* name, const QColor& color, int width)
{
    auto* curve = new QCPCurve(xAxis, yAxis);
    curve->setObjectName(name);
    curve->setName(name);
    curve->setPen(QPen(color, width));
    curve->setScatterStyle(QCPScatterStyle::ssNone);
    curve->setAntialiased(false);
    return curve;
}

void SpectrumChart::ShowResult(const MeasureResult& result)
{
    const ProfileSeries& profile = result.curves;
    setCurve(m_seriesR, profile.R);
    setCurve(m_seriesG, profile.G);
    setCurve(m_seriesB, profile.B);
    setCurve(m_seriesAll, profile.All);
    bool found = false;
    QCPRange keys;
    for (QCPCurve* curve : {m_seriesR, m_seriesG, m_seriesB, m_seriesAll}) {
        bool curveFound = false;
        const QCPRange r = curve->getKeyRange(curveFound);
        if (!curveFound)
            continue;
        keys = found ? QCPRange(std::min(keys.lower, r.lower), std::max(keys.upper, r.upper)) : r;
        found = true;
    }
    if (found) {
        if (keys.lower == keys.upper)
            keys = QCPRange(keys.lower - 1, keys.upper + 1);
        xAxis->setRange(keys);
    }
    m_saturationBand->SetRanges(fm::SaturatedRanges(profile.All, result.saturation));
    replot(QCustomPlot::rpQueuedReplot);
    emit ProfileShown();
}

const std::vector<WavelengthRange>& SpectrumChart::SaturatedRanges() const
{
    return m_saturationBand->Ranges();
}

void SpectrumChart::SetLeftMaximum(double maximum)
{
    // The axis is set at every mouse movement of a drag; only a new maximum needs the chart redrawn.
    if (maximum == m_leftMaximum)
        return;
    m_leftMaximum = maximum;
    yAxis->setRange(0, maximum > 0 && QCPRange::validRange(0, maximum) ? maximum : 1);
    replot(QCustomPlot::rpQueuedReplot);
}

} // namespace fm
