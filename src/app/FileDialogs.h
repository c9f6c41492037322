#pragma once

#include <QString>

class QFileDialog;

namespace fm {

// Runs the window's file dialogs; replaced in tests by one that answers with a chosen path.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // The chosen path, or an empty text when the user cancels.
    virtual QString Execute(QFileDialog& dialog) = 0;
};

class ModalFileDialogs : public FileDialogs {
public:
    QString Execute(QFileDialog& dialog) override;
};

} // namespace fm
