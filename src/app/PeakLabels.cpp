#include "app/PeakLabels.h"

#include "app/GermanFixed.h"

#include <qcustomplot.h>

namespace fm {

void PeakLabels::Show(const std::vector<Peak>& peaks)
{
    for (QCPItemText* item : m_items)
        m_chart->removeItem(item);
    m_items.clear();
    QFont font = m_chart->font();
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 0.85);
    for (const Peak& peak : peaks) {
        auto* item = new QCPItemText(m_chart);
        item->setObjectName(QStringLiteral("PeakLabel"));
        // The highest peak stands at the top of the axis; its label goes above it.
        item->setClipToAxisRect(false);
        item->position->setType(QCPItemPosition::ptPlotCoords);
        item->position->setCoords(peak.Wavelength, peak.Height);
        item->setPositionAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        item->setPadding(QMargins(0, 0, 0, 3));
        item->setFont(font);
        item->setColor(QColor(40, 40, 40));
        item->setText(GermanFixed(peak.Wavelength, 1));
        m_items.push_back(item);
    }
}

QString PeakLabels::Text(int index) const
{
    return m_items.value(index) ? m_items.value(index)->text() : QString();
}

} // namespace fm
