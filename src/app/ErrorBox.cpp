#include "app/ErrorBox.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace fm {

void MessageErrorBox::Show(const QString& caption, const QString& message)
{
    QMessageBox::critical(m_parent, caption, message);
}

void MessageErrorBox::Warn(const QString& caption, const QString& message)
{
    QMessageBox::warning(m_parent, caption, message);
}

QString ErrorBoxText(const QString& message)
{
    if (message.endsWith(QLatin1Char('.')))
        return message;
    return message + QLatin1Char('.');
}

QString ErrorBoxCaption()
{
    // The application's name, as in the title bar; Qt falls back to the program file's name.
    return QCoreApplication::applicationName();
}

} // namespace fm
