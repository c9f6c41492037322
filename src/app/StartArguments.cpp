#include "app/StartArguments.h"

#include "app/TFormMain.h"
#include "common/UserError.h"

#include <QFileInfo>

namespace fm {

void OpenStartArguments(TFormMain& window, const QStringList& arguments)
{
    if (arguments.isEmpty())
        return;
    const QString picture = QFileInfo(arguments.first()).absoluteFilePath();
    window.RunHandler([&] { window.OpenPicture(picture); });
    const qsizetype others = arguments.size() - 1;
    if (others == 0)
        return;
    window.RunHandler([&] {
        const QString rest = others == 1
                                 ? QStringLiteral("Die andere Datei bleibt ungeöffnet")
                                 : QStringLiteral("Die anderen %1 Dateien bleiben ungeöffnet").arg(others);
        throw InputError(
            QStringLiteral("Es wird nur ein Bild gezeigt: %1. %2").arg(picture, rest).toStdString());
    });
}

} // namespace fm
