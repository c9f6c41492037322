#include "app/TFormMain.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Farbmesser"));
    app.setWindowIcon(QIcon(QStringLiteral(":/icons/folder-open.xpm")));
    fm::TFormMain window;
    window.showMaximized();
    return app.exec();
}
