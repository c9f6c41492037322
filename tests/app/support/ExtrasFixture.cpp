#include "ExtrasFixture.h"

#include "app/PhotometryMenu.h"
#include "app/WindowExtras.h"

#include <QLineEdit>
#include <QtTest/QTest>

namespace fmtest {

void SetHorizontalLine(fm::TFormMain& window, int y)
{
    window.EditXS->setText(QStringLiteral("0"));
    window.EditYS->setText(QString::number(y));
    window.EditXE->setText(QStringLiteral("400"));
    window.EditYE->setText(QString::number(y));
    window.EditLS->setText(QStringLiteral("400"));
    window.EditLE->setText(QStringLiteral("800"));
    window.EditWidth->setText(QStringLiteral("1"));
    QTest::keyClick(window.EditWidth, Qt::Key_Return);
}

QImage ClippedPicture(int width, int height)
{
    QImage image = UniformPicture(width, height, QColor(100, 100, 100));
    for (int y = 0; y < height; ++y)
        for (int x = 200; x <= 259 && x < width; ++x)
            image.setPixel(x, y, qRgb(255, 100, 100));
    return image;
}

fm::PhotometryMenu& PhotometryOf(fm::TFormMain& window)
{
    return *window.findChild<fm::WindowExtras*>()->Photometry();
}

} // namespace fmtest
