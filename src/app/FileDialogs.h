#pragma once

#include <QString>
#include <QStringList>

class QFileDialog;

namespace fm {

// Runs the window's file dialogs; replaced in tests by one that answers with a chosen path.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // The chosen path, or an empty text when the user cancels.
    virtual QString Execute(QFileDialog& dialog) = 0;
    // The chosen paths of a dialog that takes several files; none when the user cancels.
    virtual QStringList ExecuteMany(QFileDialog& dialog);
};

class ModalFileDialogs : public FileDialogs {
public:
    QString Execute(QFileDialog& dialog) override;
    QStringList ExecuteMany(QFileDialog& dialog) override;
};

} // namespace fm
