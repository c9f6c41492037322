#pragma once

#include <QObject>
#include <QString>

namespace fm {

class TFormMain;

// While the pointer is over the picture: a tooltip with the picture point under it (as a press would set
// it) and the wavelength of the nearest point of the measurement line.
class PictureReadout : public QObject {
    Q_OBJECT
public:
    explicit PictureReadout(TFormMain& window);

    // Shows the readout for the pointer at (x, y) in view pixels; nothing while the view shows no picture.
    void PointAt(int x, int y);
    void Hide();

    QString Text() const { return m_text; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TFormMain& m_window;
    QString m_text;
};

} // namespace fm
