#include "app/StartArguments.h"
#include "app/TFormMain.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Farbmesser"));
    fm::TFormMain window;
    // The resources live in the window's library and are registered by its constructor.
    app.setWindowIcon(QIcon(QStringLiteral(":/icons/farbmesser.svg")));
    // A picture handed over by the desktop ("Öffnen mit") opens like a dropped file, after the remembered
    // one.
    fm::OpenStartArguments(window, QApplication::arguments().mid(1));
    window.showMaximized();
    return app.exec();
}
