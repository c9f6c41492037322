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

} // namespace fm
