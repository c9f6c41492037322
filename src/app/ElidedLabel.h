#pragma once

#include <QLabel>

namespace fm {

// A one-line label that keeps its whole text but shows it shortened in the middle ("Anfang…Ende") when it
// is wider than the label.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    // The text as drawn at the label's present width.
    QString ShownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace fm
