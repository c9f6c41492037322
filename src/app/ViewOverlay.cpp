#include "app/ViewOverlay.h"

#include <QPainter>
#include <QPen>

#include <cmath>

namespace fm {

namespace {

constexpr int kHaloWidth = 3;
// Long lines are covered by a chain of small rectangles, not by one that spans the view.
constexpr double kRegionPiece = 24;

// Liang-Barsky: the part of the line inside the rectangle, if any.
bool clip(QLineF& line, const QRectF& r)
{
    const double dx = line.dx();
    const double dy = line.dy();
    double t0 = 0;
    double t1 = 1;
    const double p[] = {-dx, dx, -dy, dy};
    const double q[] = {line.x1() - r.left(), r.right() - line.x1(), line.y1() - r.top(),
                        r.bottom() - line.y1()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    const QPointF start = line.p1();
    line = QLineF(start + QPointF(dx, dy) * t0, start + QPointF(dx, dy) * t1);
    return true;
}

} // namespace

std::vector<QLineF> ViewOverlayLines(const std::vector<OverlaySegment>& segments, QSizeF scale,
                                     const QRectF& bounds)
{
    std::vector<QLineF> lines;
    lines.reserve(segments.size());
    for (const OverlaySegment& s : segments) {
        // Picture pixel centres lie on integers; view pixel j spans [j, j + 1).
        QLineF line((s.From.X + 0.5) * scale.width(), (s.From.Y + 0.5) * scale.height(),
                    (s.To.X + 0.5) * scale.width(), (s.To.Y + 0.5) * scale.height());
        if (!std::isfinite(line.x1()) || !std::isfinite(line.y1()) || !std::isfinite(line.x2()) ||
            !std::isfinite(line.y2()))
            continue;
        if (clip(line, bounds))
            lines.push_back(line);
    }
    return lines;
}

QRegion ViewOverlayRegion(const std::vector<QLineF>& lines)
{
    QRegion region;
    const int margin = kHaloWidth;
    for (const QLineF& line : lines) {
        const int pieces = std::max(1, static_cast<int>(std::ceil(line.length() / kRegionPiece)));
        for (int i = 0; i < pieces; ++i) {
            const QPointF a = line.pointAt(static_cast<double>(i) / pieces);
            const QPointF b = line.pointAt(static_cast<double>(i + 1) / pieces);
            region += QRectF(a, b).normalized().toAlignedRect().adjusted(-margin, -margin, margin, margin);
        }
    }
    return region;
}

void PaintViewOverlay(QPainter& painter, const std::vector<QLineF>& lines)
{
    if (lines.empty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::black, kHaloWidth, Qt::SolidLine, Qt::SquareCap));
    painter.drawLines(lines.data(), static_cast<int>(lines.size()));
    painter.setPen(QPen(Qt::white, 1, Qt::SolidLine, Qt::SquareCap));
    painter.drawLines(lines.data(), static_cast<int>(lines.size()));
    painter.restore();
}

} // namespace fm
