#include "app/SaturationBand.h"

#include <algorithm>
#include <cmath>

namespace fm {

SaturationBand::SaturationBand(QCustomPlot* plot, const QString& layer) : QCPLayerable(plot, layer) {}

QColor SaturationBand::Color()
{
    return QColor(255, 214, 153);
}

QRect SaturationBand::clipRect() const
{
    return mParentPlot->axisRect()->rect();
}

void SaturationBand::applyDefaultAntialiasingHint(QCPPainter* painter) const
{
    painter->setAntialiasing(false);
}

void SaturationBand::draw(QCPPainter* painter)
{
    const QCPAxis* axis = mParentPlot->xAxis;
    const QRect area = clipRect();
    for (const WavelengthRange& range : m_ranges) {
        double left = axis->coordToPixel(range.from);
        double right = axis->coordToPixel(range.to);
        if (left > right)
            std::swap(left, right);
        if (!std::isfinite(left) || !std::isfinite(right) || right < area.left() || left > area.right() + 1)
            continue;
        // A run narrower than a pixel still shows as one pixel.
        const double x = std::max<double>(std::floor(left), area.left() - 1);
        const double width = std::max(1.0, std::min<double>(std::ceil(right), area.right() + 2) - x);
        painter->fillRect(QRectF(x, area.top(), width, area.height()), Color());
    }
}

} // namespace fm
