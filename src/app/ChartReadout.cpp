#include "app/ChartReadout.h"

#include "app/GermanFixed.h"
#include "app/SpectrumChart.h"

#include <QMouseEvent>

#include <cmath>

namespace fm {

namespace {

} // namespace

ChartReadout::ChartReadout(SpectrumChart* chart, const MeasureResult& shown)
    : QObject(chart), m_chart(chart), m_shown(shown)
{
    QCPLayer* const previous = chart->currentLayer();
    chart->setCurrentLayer(chart->ReadoutLayer());
    m_cursor = new QCPItemStraightLine(chart);
    m_cursor->setPen(QPen(QColor(96, 96, 96), 1, Qt::DashLine));
    m_label = new QCPItemText(chart);
    m_label->position->setType(QCPItemPosition::ptAbsolute);
    m_label->setTextAlignment(Qt::AlignLeft);
    m_label->setPadding(QMargins(4, 2, 4, 2));
    m_label->setPen(QPen(QColor(160, 160, 160)));
    m_label->setBrush(QColor(255, 255, 255, 230));
    chart->setCurrentLayer(previous);
    for (QCPAbstractItem* item :
         {static_cast<QCPAbstractItem*>(m_cursor), static_cast<QCPAbstractItem*>(m_label)}) {
        item->setSelectable(false);
        item->setVisible(false);
    }
    chart->setMouseTracking(true);
    chart->installEventFilter(this);
    // The values shown belong to the curves under the pointer; new curves wait for the next movement.
    connect(chart, &SpectrumChart::ProfileShown, this, &ChartReadout::Hide);
}

bool ChartReadout::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == QEvent::MouseMove)
        PointAt(static_cast<QMouseEvent*>(event)->position().x());
    else if (event->type() == QEvent::Leave || event->type() == QEvent::Hide ||
             event->type() == QEvent::ContextMenu)
        Hide(); // a menu or dialog takes the pointer away without a Leave
    return false;
}

void ChartReadout::PointAt(double x)
{
    const QRect area = m_chart->axisRect()->rect();
    const int index =
        x >= area.left() && x <= area.right() ? nearestIndex(m_chart->xAxis->pixelToCoord(x)) : -1;
    if (index < 0) {
        Hide();
        return;
    }
    place(index);
}

void ChartReadout::Hide()
{
    if (m_index < 0)
        return;
    m_index = -1;
    m_text.clear();
    m_cursor->setVisible(false);
    m_label->setVisible(false);
    m_chart->ReadoutLayer()->replot();
}

// Every curve has its points at the same wavelengths (absolute mode) or only the weighted curve has points
// (relative mode), so the weighted curve's wavelengths serve for all.
int ChartReadout::nearestIndex(double wavelength) const
{
    const Series& all = m_shown.curves.All;
    int best = -1;
    double bestDistance = 0;
    for (int i = 0; i < all.Count(); ++i) {
        const double distance = std::abs(all.XValue(i) - wavelength);
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

QString ChartReadout::textAt(int index) const
{
    const ProfileSeries& curves = m_shown.curves;
    const auto valueOf = [index](const Series& curve, double& value) {
        if (index >= curve.Count())
            return false;
        value = curve.YValue(index);
        return true;
    };
    const double wavelength = curves.All.XValue(index);
    QString text = GermanFixed(wavelength, 2) + QStringLiteral(" nm");
    QStringList values;
    double value = 0;
    if (valueOf(curves.R, value))
        values << QStringLiteral("rot ") + GermanFixed(value, 1);
    if (valueOf(curves.G, value))
        values << QStringLiteral("grün ") + GermanFixed(value, 1);
    if (valueOf(curves.B, value))
        values << QStringLiteral("blau ") + GermanFixed(value, 1);
    if (valueOf(curves.All, value))
        values << (m_shown.relative
                       ? QStringLiteral("relativ ") + GermanFixed(value, 1) + QStringLiteral(" %")
                       : QStringLiteral("gewichtet ") + GermanFixed(value, 1));
    text += QLatin1Char('\n') + values.join(QStringLiteral("  "));
    const SaturationMarks& marks = m_shown.saturation;
    if (static_cast<size_t>(index) < marks.size() && marks[static_cast<size_t>(index)] != 0)
        text += QStringLiteral("\nübersteuert (Pixel bei 255)");
    return text;
}

void ChartReadout::place(int index)
{
    m_index = index;
    m_text = textAt(index);
    const double wavelength = m_shown.curves.All.XValue(index);
    m_cursor->point1->setCoords(wavelength, 0);
    m_cursor->point2->setCoords(wavelength, 1);
    m_label->setText(m_text);
    // The label stays beside the cursor, on the side with more room.
    const QRect area = m_chart->axisRect()->rect();
    const double x = m_chart->xAxis->coordToPixel(wavelength);
    const bool leftHalf = x < area.center().x();
    m_label->position->setCoords(leftHalf ? x + 6 : x - 6, area.top() + 4);
    m_label->setPositionAlignment(Qt::AlignTop | (leftHalf ? Qt::AlignLeft : Qt::AlignRight));
    m_cursor->setVisible(true);
    m_label->setVisible(true);
    m_chart->ReadoutLayer()->replot();
}

} // namespace fm
