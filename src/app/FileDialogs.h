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

// The dialogs as the user sees them; after one returns, nothing of it stays on screen.
class ModalFileDialogs : public FileDialogs {
public:
    QString Execute(QFileDialog& dialog) override;
    QStringList ExecuteMany(QFileDialog& dialog) override;
};

// Qt's file dialogs keep their history, last folder and view in QSettings("QtProject"), written when a dialog
// is destroyed. The program persists nothing but its own files, so that store is pointed where nothing can
// be created or read. Call before the first dialog is made; it holds for the whole process.
void KeepFileDialogStateInMemory();

// Makes the filter of that caption list every file. Qt reads the pattern from the parentheses, and its "*.*"
// needs a dot in the name, which the caption "alle Dateien (*.*)" does not mean.
void ListEveryFileUnder(QFileDialog& dialog, const QString& filterCaption);

} // namespace fm
