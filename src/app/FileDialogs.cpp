#include "app/FileDialogs.h"

#include <QFileDialog>

namespace fm {

QString ModalFileDialogs::Execute(QFileDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted)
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

} // namespace fm
