#pragma once

#include "measure/Bitmap32.h"

#include <QWidget>

namespace fm {

// The hidden source holder: its bitmap is the loaded picture, its control size the size that the
// display bitmap takes at every update.
class TSourceHolder : public QWidget {
    Q_OBJECT
public:
    explicit TSourceHolder(QWidget* parent = nullptr) : QWidget(parent) {}

    Bitmap32& Bitmap() { return m_bitmap; }
    const Bitmap32& Bitmap() const { return m_bitmap; }
    void SetLinearResampling(bool linear) { m_linear = linear; }
    bool LinearResampling() const { return m_linear; }

private:
    Bitmap32 m_bitmap;
    bool m_linear = false;
};

} // namespace fm
