#include "app/SaveDialog.h"

#include <QFileDialog>

namespace fm {

QFileDialog* CreateSaveDialog(QWidget* parent, const char* name, const QStringList& filters,
                              const QStringList& suffixes)
{
    auto* dialog = new QFileDialog(parent);
    dialog->setObjectName(name);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilters(filters);
    dialog->setDefaultSuffix(suffixes.first());
    QObject::connect(dialog, &QFileDialog::filterSelected, dialog,
                     [dialog, filters, suffixes](const QString& f) {
                         const qsizetype i = filters.indexOf(f);
                         if (i >= 0 && i < suffixes.size())
                             dialog->setDefaultSuffix(suffixes[i]);
                     });
    return dialog;
}

} // namespace fm
