#include "app/CalibrationControl.h"
#include "app/InfoOptions.h"
#include "app/MainWindow.h"
#include "app/PhotometryMenu.h"
#include "app/StartArguments.h"
#include "app/TFormMain.h"
#include "app/WindowExtras.h"
#include "common/GermanQtTexts.h"

#include <QApplication>
#include <QStringList>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (const auto text =
            fm::InfoOptionText(std::vector<std::string>(argv + std::min(argc, 1), argv + argc))) {
        std::cout << *text;
        return std::cout.flush() ? 0 : 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Farbmesser"));
    fm::InstallGermanQtTexts(app);
    fm::MainWindow frame;
    fm::TFormMain& window = frame.Form();
    frame.AddMenu(window.Extras().Photometry()->Menu());
    frame.AddMenu(window.Extras().Calibration()->Menu());
    // The resources live in the window's library and are registered by its constructor.
    app.setWindowIcon(QIcon(QStringLiteral(":/icons/farbmesser.svg")));
    // A picture handed over by the desktop ("Öffnen mit") opens like a dropped file, after the remembered
    // one.
    fm::OpenStartArguments(window, QApplication::arguments().mid(1));
    frame.ShowAsLastTime();
    return app.exec();
}
