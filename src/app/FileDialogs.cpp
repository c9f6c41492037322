#include "app/FileDialogs.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QSettings>

namespace fm {

QString ModalFileDialogs::Execute(QFileDialog& dialog)
{
    const int result = dialog.exec();
    // QCompleter hands Enter to the name field before it closes its popup; when that Enter accepts the
    // dialog, the popup stays open over the window and swallows the next click.
    for (QCompleter* completer : dialog.findChildren<QCompleter*>())
        if (QAbstractItemView* popup = completer->popup(); popup && popup->isVisible())
            popup->hide();
    if (result != QDialog::Accepted)
        return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

QStringList FileDialogs::ExecuteMany(QFileDialog& dialog)
{
    const QString path = Execute(dialog);
    return path.isEmpty() ? QStringList() : QStringList{path};
}

QStringList ModalFileDialogs::ExecuteMany(QFileDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

void KeepFileDialogStateInMemory()
{
    // A path below a device is no folder: reading finds nothing and writing fails without a trace.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
}

void ListEveryFileUnder(QFileDialog& dialog, const QString& filterCaption)
{
    // The dialog sets the model's patterns before it reports the choice, so this comes after it.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog, filterCaption](const QString& f) {
                         if (f != filterCaption)
                             return;
                         if (auto* model = dialog.findChild<QFileSystemModel*>())
                             model->setNameFilters({QStringLiteral("*")});
                     });
}

} // namespace fm
