#include "app/LineMarks.h"

#include "app/GermanFixed.h"

#include <qcustomplot.h>

namespace fm {

namespace {

const QColor kFound(0, 140, 60);
const QColor kMissing(200, 0, 0);

QString markText(const PredictedLine& line)
{
    return QString::fromStdString(line.Line.Name) + QLatin1Char(' ') + GermanFixed(line.Line.Wavelength, 1);
}

} // namespace

LineMarks::LineMarks(QCustomPlot* chart) : m_chart(chart) {}

void LineMarks::Show(const std::vector<PredictedLine>& lines)
{
    for (QCPAbstractItem* item : m_items)
        m_chart->removeItem(item);
    m_items.clear();
    m_lines = lines;
    QCPLayer* layer = m_chart->layer(QStringLiteral("readout"));
    QFont font = m_chart->font();
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 0.8);
    for (const PredictedLine& line : lines) {
        const QColor color = line.Found ? kFound : kMissing;
        auto* mark = new QCPItemStraightLine(m_chart);
        mark->setObjectName(QStringLiteral("LineMark"));
        mark->point1->setCoords(line.ShownWavelength, 0);
        mark->point2->setCoords(line.ShownWavelength, 1);
        mark->setPen(QPen(color, 1, Qt::DashLine));
        auto* label = new QCPItemText(m_chart);
        label->setObjectName(QStringLiteral("LineMarkLabel"));
        label->position->setTypeX(QCPItemPosition::ptPlotCoords);
        label->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
        label->position->setCoords(line.ShownWavelength, 0);
        label->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setRotation(90);
        label->setFont(font);
        label->setColor(color);
        label->setText(markText(line));
        for (QCPAbstractItem* item :
             {static_cast<QCPAbstractItem*>(mark), static_cast<QCPAbstractItem*>(label)}) {
            if (layer)
                item->setLayer(layer);
            m_items.push_back(item);
        }
    }
    m_chart->replot(QCustomPlot::rpQueuedReplot);
}

QString LineMarks::Text(int index) const
{
    return markText(m_lines.at(static_cast<size_t>(index)));
}

bool LineMarks::Found(int index) const
{
    return m_lines.at(static_cast<size_t>(index)).Found;
}

} // namespace fm
