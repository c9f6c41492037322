#pragma once

#include "measure/Bitmap32.h"
#include "measure/ViewScaler.h"

#include <QImage>
#include <QWidget>

#include <vector>

namespace fm {

// The picture view: owns the display bitmap and shows it by the scale-to-fit rule (natural size when it
// fits, otherwise shrunk uniformly, top-left, linear smoothing) on the window's colour.
//
// It keeps the shown image and, after a change that the bitmap tracked (lines and restores), re-renders and
// repaints only the view pixels that depend on the changed bitmap pixels. Switched to plain, it renders
// everything at every paint, and the window makes full clean copies.
class TImage32View : public QWidget {
    Q_OBJECT
public:
    explicit TImage32View(QWidget* parent = nullptr);

    Bitmap32& Bitmap() { return m_bitmap; }
    const Bitmap32& Bitmap() const { return m_bitmap; }

    // Linear smoothing of a shrunk bitmap; nearest neighbour until an update switches it on.
    void SetLinearResampling(bool linear) { m_linear = linear; }
    bool LinearResampling() const { return m_linear; }

    void SetIncremental(bool incremental);
    bool Incremental() const { return m_incremental; }

    // Shows the current bitmap content.
    void BitmapChanged();

    // What the view shows, as an image of the view's size.
    QImage Render();
    // The same rendered from scratch, leaving the kept image alone.
    QImage RenderFull() const;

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
    bool collectChanges();
    void updateShown();
    void renderFull(QImage& image, ViewScaler& scaler) const;

    Bitmap32 m_bitmap;
    bool m_linear = false;
    bool m_incremental = true;
    QImage m_shown;
    ViewScaler m_scaler;
    bool m_fullPending = true;
    std::vector<PixelPos> m_changes;
};

} // namespace fm
