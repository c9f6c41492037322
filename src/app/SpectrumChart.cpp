#include "app/SpectrumChart.h"

#include "app/SaturationBand.h"

#include <QLabel>

#include <algorithm>
#include <cmath>
#include <optional>

namespace fm {

namespace {

const char* const AbsoluteTitle = "Intensität (0-255)";
const char* const RelativeTitle = "relativ zur Referenz in %";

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

// The absorbance at the weighted curve's wavelengths; a gap where there is none.
void setAbsorbance(QCPCurve* curve, const Series& all, const std::vector<std::optional<double>>& absorbance)
{
    auto data = QSharedPointer<QCPCurveDataContainer>::create();
    QVector<QCPCurveData> points;
    const size_t count = std::min(absorbance.size(), all.Points().size());
    points.reserve(static_cast<int>(count));
    for (size_t i = 0; i < count; ++i)
        points.append(QCPCurveData(static_cast<double>(i), all.Points()[i].x,
                                   absorbance[i] ? *absorbance[i] : qQNaN()));
    data->set(points, true);
    curve->setData(data);
}

// Whether the curve shows a point: where the reference has no light there is no absorbance at all.
bool drawsAbsorbance(const std::vector<std::optional<double>>& absorbance)
{
    return std::any_of(absorbance.begin(), absorbance.end(),
                       [](const auto& value) { return value && std::isfinite(*value); });
}

void showAbsorbanceAxis(QCPAxis* axis, const std::vector<std::optional<double>>& absorbance)
{
    if (!drawsAbsorbance(absorbance)) {
        axis->setVisible(false);
        return;
    }
    double low = 0;
    double high = 0;
    for (const auto& value : absorbance)
        if (value && std::isfinite(*value)) {
            low = std::min(low, *value);
            high = std::max(high, *value);
        }
    axis->setVisible(true);
    axis->setLabel(QStringLiteral("Absorbanz"));
    const QCPRange range(low * 1.05, high * 1.05);
    axis->setRange(QCPRange::validRange(range) && range.size() > 0 ? range : QCPRange(0, 1));
}

} // namespace

SpectrumChart::SpectrumChart(QWidget* parent) : QCustomPlot(parent)
{
    setBackground(Qt::white);
    // The legend in a row of its own above the curves, so that it never hides them, as narrow as its entries
    // and centred between two empty cells that take the rest of the row.
    auto* legendRow = new QCPLayoutGrid;
    plotLayout()->insertRow(0);
    plotLayout()->addElement(0, 0, legendRow);
    plotLayout()->setRowStretchFactor(0, 0.001);
    axisRect()->insetLayout()->take(legend);
    legendRow->addElement(0, 0, new QCPLayoutElement(this));
    legendRow->addElement(0, 1, legend);
    legendRow->addElement(0, 2, new QCPLayoutElement(this));
    legendRow->setColumnStretchFactor(1, 0.001);
    legend->setFillOrder(QCPLegend::foColumnsFirst);
    legend->setColumnSpacing(16);
    legend->setBorderPen(Qt::NoPen);
    legend->setMargins(QMargins(0, 2, 0, 0));
    legend->setVisible(true);
    xAxis->setLabel(QStringLiteral("Wellenlänge in nm"));
    yAxis->setLabel(QString::fromUtf8(AbsoluteTitle));
    setNoAntialiasingOnDrag(true);
    // Saturation bands lie under the grid and the curves; the readout above them gets its own buffer so that
    // following the pointer replots nothing else.
    addLayer(QStringLiteral("saturation"), layer(QStringLiteral("grid")), limBelow);
    m_saturationBand = new SaturationBand(this, QStringLiteral("saturation"));
    addLayer(QStringLiteral("readout"), layer(QStringLiteral("main")), limAbove);
    ReadoutLayer()->setMode(QCPLayer::lmBuffered);
    m_seriesR = addSeries("SeriesR", "Rot", QColor(255, 0, 0), 1);
    m_seriesG = addSeries("SeriesG", "Grün", QColor(0, 206, 0), 1);
    m_seriesB = addSeries("SeriesB", "Blau", QColor(0, 0, 255), 1);
    m_seriesAll = addSeries("SeriesAll", "Gewichtet", QColor(0, 0, 0), 3);
    m_seriesAbsorbance = new QCPCurve(xAxis, yAxis2);
    m_seriesAbsorbance->setObjectName(QStringLiteral("SeriesAbsorbance"));
    m_seriesAbsorbance->setName(QStringLiteral("Absorbanz"));
    m_seriesAbsorbance->setPen(QPen(QColor(160, 0, 160), 2, Qt::DashLine));
    m_seriesAbsorbance->setScatterStyle(QCPScatterStyle::ssNone);
    m_seriesAbsorbance->setAntialiased(false);
    // In the legend only while shown.
    m_seriesAbsorbance->removeFromLegend();
    yAxis->setRange(0, 1);
    xAxis->setRange(0, 1);

    m_notice = new QCPItemText(this);
    m_notice->setObjectName(QStringLiteral("Notice"));
    m_notice->setClipToAxisRect(true);
    m_notice->position->setType(QCPItemPosition::ptAxisRectRatio);
    m_notice->position->setCoords(0.5, 0.4);
    m_notice->setPositionAlignment(Qt::AlignCenter);
    QFont noticeFont = font();
    noticeFont.setBold(true);
    m_notice->setFont(noticeFont);
    m_notice->setColor(QColor(90, 90, 90));
    m_notice->setVisible(false);
    connect(this, &QCustomPlot::afterLayout, this, &SpectrumChart::PlaceCornerLabels);
}

void SpectrumChart::AddCornerLabel(QLabel* label)
{
    m_cornerLabels.push_back(label);
}

void SpectrumChart::PlaceCornerLabels()
{
    constexpr int kTop = 2;
    const QRect legendBox = legend->outerRect();
    for (QLabel* label : m_cornerLabels) {
        const QRect atTop(label->x(), kTop, label->width(), label->height());
        label->move(label->x(),
                    legend->visible() && atTop.intersects(legendBox) ? legendBox.bottom() + kTop : kTop);
    }
}

QCPCurve* SpectrumChart::addSeries(const char* name, const char* title, const QColor& color, int width)
{
    auto* curve = new QCPCurve(xAxis, yAxis);
    curve->setObjectName(name);
    curve->setName(QString::fromUtf8(title));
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
    setAbsorbance(m_seriesAbsorbance, profile.All, result.absorbance);
    showAbsorbanceAxis(yAxis2, result.absorbance);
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
    // The legend names the curves that are there: relative mode fills only the weighted one.
    yAxis->setLabel(QString::fromUtf8(result.relative ? RelativeTitle : AbsoluteTitle));
    legend->clearItems();
    for (QCPCurve* curve : {m_seriesR, m_seriesG, m_seriesB, m_seriesAll})
        if (!curve->data()->isEmpty())
            curve->addToLegend();
    if (drawsAbsorbance(result.absorbance))
        m_seriesAbsorbance->addToLegend();
    m_saturationBand->SetRanges(fm::SaturatedRanges(profile.All, result.saturation));
    replot(QCustomPlot::rpQueuedReplot);
    emit ProfileShown();
}

void SpectrumChart::SetNotice(const QString& text)
{
    m_noticeText = text;
    m_announcement.clear();
    showNotice();
}

QString SpectrumChart::Notice() const
{
    return m_notice->visible() ? m_notice->text() : QString();
}

void SpectrumChart::Announce(const QString& text)
{
    m_announcement = text;
    showNotice();
}

void SpectrumChart::ShowAnnouncement(bool shown)
{
    m_announcementShown = shown;
    showNotice();
}

void SpectrumChart::showNotice()
{
    const QString announcement = m_announcementShown ? m_announcement : QString();
    const QString text = announcement.isEmpty()   ? m_noticeText
                         : m_noticeText.isEmpty() ? announcement
                                                  : announcement + QStringLiteral(" · ") + m_noticeText;
    if (text == Notice())
        return;
    m_notice->setText(text);
    m_notice->setVisible(!text.isEmpty());
    replot(QCustomPlot::rpQueuedReplot);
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
