#pragma once

#include <QImage>
#include <QWidget>

namespace fm {

// The hidden picture holder: keeps the last decoded picture.
class TPictureHolder : public QWidget {
    Q_OBJECT
public:
    explicit TPictureHolder(QWidget* parent = nullptr) : QWidget(parent) {}

    const QImage& Picture() const { return m_picture; }
    void SetPicture(const QImage& picture) { m_picture = picture; }

private:
    QImage m_picture;
};

} // namespace fm
