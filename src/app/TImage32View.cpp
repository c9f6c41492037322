#include "app/TImage32View.h"

#include "measure/ViewMapping.h"

#include <QMouseEvent>
#include <QPainter>

namespace fm {

TImage32View::TImage32View(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
}

void TImage32View::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintTo(painter);
}

QImage TImage32View::Render() const
{
    QImage image(size(), QImage::Format_RGB32);
    QPainter painter(&image);
    paintTo(painter);
    return image;
}

void TImage32View::paintTo(QPainter& painter) const
{
    painter.fillRect(QRect(QPoint(0, 0), size()), Qt::white);
    if (m_bitmap.Empty())
        return;
    const ViewRect r = OptimalRect(m_bitmap.Width(), m_bitmap.Height(), width(), height());
    // Pixels that no picture has set yet are zero, i.e. fully transparent, and show the background.
    const QImage image(reinterpret_cast<const uchar*>(m_bitmap.Bits()), m_bitmap.Width(), m_bitmap.Height(),
                       m_bitmap.Width() * 4, QImage::Format_ARGB32_Premultiplied);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, m_linear);
    painter.drawImage(QRect(r.left, r.top, r.width, r.height), image);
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
