#pragma once

#include <QWidget>

namespace fm {

// The hidden source holder: its control size is the size that the display bitmap takes at every update; the
// picture itself lives in the measurement session.
class TSourceHolder : public QWidget {
    Q_OBJECT
public:
    explicit TSourceHolder(QWidget* parent = nullptr) : QWidget(parent) {}

    // Kept for the loading steps' sake; a hidden holder is never drawn, so the setting has no effect here.
    void SetLinearResampling(bool) {}
};

} // namespace fm
