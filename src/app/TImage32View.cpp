#include "app/TImage32View.h"

#include "measure/ViewMapping.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

namespace fm {

TImage32View::TImage32View(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
}

void TImage32View::SetIncremental(bool incremental)
{
    m_incremental = incremental;
    m_fullPending = true;
    update();
}

void TImage32View::BitmapChanged()
{
    if (!collectChanges() || m_fullPending) {
        update();
        return;
    }
    const std::vector<TargetRect> tiles = m_scaler.TakeMarkedTiles();
    if (tiles.empty())
        return;
    std::vector<QRect> rects;
    rects.reserve(tiles.size());
    for (const TargetRect& t : tiles)
        rects.emplace_back(t.x, t.y, t.width, t.height);
    QRegion region;
    region.setRects(rects.data(), static_cast<int>(rects.size()));
    update(region);
}

// Takes the bitmap's changes since the last look: marks the view pixels they touch, or asks for a full
// render. False when a full render is due.
bool TImage32View::collectChanges()
{
    const ViewRect r = OptimalRect(m_bitmap.Width(), m_bitmap.Height(), width(), height());
    if (m_scaler.Configure(m_bitmap.Width(), m_bitmap.Height(), r.width, r.height, m_linear))
        m_fullPending = true;
    if (m_shown.size() != size())
        m_fullPending = true;
    if (!m_bitmap.TakeChanges(m_changes) || !m_incremental)
        m_fullPending = true;
    if (m_fullPending)
        return false;
    m_scaler.MarkChanged(m_changes);
    return true;
}

void TImage32View::updateShown()
{
    collectChanges();
    if (m_fullPending) {
        if (m_shown.size() != size())
            m_shown = QImage(size(), QImage::Format_RGB32);
        renderFull(m_shown, m_scaler);
        m_fullPending = false;
        return;
    }
    m_scaler.RenderMarked(m_bitmap, reinterpret_cast<uint32_t*>(m_shown.bits()),
                          static_cast<size_t>(m_shown.bytesPerLine() / 4));
}

void TImage32View::renderFull(QImage& image, ViewScaler& scaler) const
{
    image.fill(Qt::white);
    if (m_bitmap.Empty() || image.isNull())
        return;
    scaler.RenderAll(m_bitmap, reinterpret_cast<uint32_t*>(image.bits()),
                     static_cast<size_t>(image.bytesPerLine() / 4));
}

void TImage32View::paintEvent(QPaintEvent* event)
{
    updateShown();
    QPainter painter(this);
    for (const QRect& rect : event->region())
        painter.drawImage(rect, m_shown, rect);
}

QImage TImage32View::Render()
{
    updateShown();
    return m_shown.copy();
}

QImage TImage32View::RenderFull() const
{
    QImage image(size(), QImage::Format_RGB32);
    ViewScaler scaler;
    const ViewRect r = OptimalRect(m_bitmap.Width(), m_bitmap.Height(), width(), height());
    scaler.Configure(m_bitmap.Width(), m_bitmap.Height(), r.width, r.height, m_linear);
    renderFull(image, scaler);
    return image;
}

void TImage32View::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    emit MouseDown(event->button(), p.x(), p.y());
}

void TImage32View::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    emit MouseMove(p.x(), p.y());
}

void TImage32View::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    emit MouseUp(event->button(), p.x(), p.y());
}

} // namespace fm
