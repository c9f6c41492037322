#include "app/PeakLabels.h"

#include "app/GermanFixed.h"

#include <qcustomplot.h>

#include <QFontMetrics>

#include <algorithm>
#include <numeric>

namespace fm {

namespace {

// Room kept between two labels, in pixels.
constexpr int kLabelGap = 2;

} // namespace

PeakLabels::PeakLabels(QCustomPlot* chart) : m_chart(chart)
{
    m_layout = QObject::connect(chart, &QCustomPlot::afterLayout, chart, [this] { declutter(); });
}

PeakLabels::~PeakLabels()
{
    QObject::disconnect(m_layout);
}

void PeakLabels::Show(const std::vector<Peak>& peaks)
{
    for (QCPItemText* item : m_items)
        m_chart->removeItem(item);
    m_items.clear();
    m_heights.clear();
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
        m_heights.push_back(peak.Height);
    }
}

void PeakLabels::declutter()
{
    std::vector<size_t> order(m_items.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [this](size_t a, size_t b) { return m_heights[a] > m_heights[b]; });
    std::vector<QRectF> kept;
    for (const size_t i : order) {
        QCPItemText* item = m_items[static_cast<qsizetype>(i)];
        const QFontMetrics metrics(item->font());
        const QPointF at = item->position->pixelPosition();
        const QSizeF size(metrics.horizontalAdvance(item->text()) + kLabelGap, metrics.height());
        const QRectF box(at.x() - size.width() / 2, at.y() - item->padding().bottom() - size.height(),
                         size.width(), size.height());
        const bool free = std::none_of(kept.begin(), kept.end(),
                                       [&box](const QRectF& other) { return other.intersects(box); });
        item->setVisible(free);
        if (free)
            kept.push_back(box);
    }
}

bool PeakLabels::Shown(int index) const
{
    return m_items.value(index) && m_items.value(index)->visible();
}

QString PeakLabels::Text(int index) const
{
    return m_items.value(index) ? m_items.value(index)->text() : QString();
}

} // namespace fm
