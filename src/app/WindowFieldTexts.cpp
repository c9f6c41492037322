#include "app/WindowFieldTexts.h"

#include "app/TFormMain.h"

#include <QLineEdit>

namespace fm {

MeasureFieldTexts WindowFieldTexts(const TFormMain& window)
{
    MeasureFieldTexts texts;
    texts.XS = window.EditXS->text().toStdString();
    texts.YS = window.EditYS->text().toStdString();
    texts.LS = window.EditLS->text().toStdString();
    texts.XE = window.EditXE->text().toStdString();
    texts.YE = window.EditYE->text().toStdString();
    texts.LE = window.EditLE->text().toStdString();
    texts.R = window.EditR->text().toStdString();
    texts.G = window.EditG->text().toStdString();
    texts.B = window.EditB->text().toStdString();
    texts.Width = window.EditWidth->text().toStdString();
    return texts;
}

} // namespace fm
