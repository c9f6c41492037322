#pragma once

#include "measure/Bitmap32.h"

#include <QWidget>

namespace fm {

// The picture view: owns the display bitmap and shows it by the scale-to-fit rule (natural size when it
// fits, otherwise shrunk uniformly, top-left, linear smoothing) on the window's colour.
class TImage32View : public QWidget {
    Q_OBJECT
public:
    explicit TImage32View(QWidget* parent = nullptr);

    Bitmap32& Bitmap() { return m_bitmap; }
    const Bitmap32& Bitmap() const { return m_bitmap; }

    // Linear smoothing of a shrunk bitmap; nearest neighbour until an update switches it on.
    void SetLinearResampling(bool linear) { m_linear = linear; }
    bool LinearResampling() const { return m_linear; }

    // Shows the current bitmap content.
    void BitmapChanged() { update(); }

    // Renders what the view shows into an image of the view's size.
    QImage Render() const;

signals:
    void MouseDown(Qt::MouseButton button, int x, int y);
    void MouseMove(int x, int y);
    void MouseUp(Qt::MouseButton button, int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void paintTo(QPainter& painter) const;

    Bitmap32 m_bitmap;
    bool m_linear = false;
};

} // namespace fm
