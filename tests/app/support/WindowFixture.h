#pragma once

#include "app/ErrorBox.h"
#include "app/FileDialogs.h"
#include "app/TFormMain.h"
#include "common/FileContents.h"

#include <QColor>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>

namespace fmtest {

// Records every error the window would show, and which of them as a warning.
class RecordingErrorBox : public fm::ErrorBox {
public:
    void Show(const QString& caption, const QString& message) override
    {
        captions.append(caption);
        messages.append(message);
    }
    void Warn(const QString& caption, const QString& message) override
    {
        Show(caption, message);
        warnings.append(message);
    }
    QStringList captions;
    QStringList messages;
    QStringList warnings;
};

// Answers each dialog with the next prepared path; an empty path cancels.
class ScriptedDialogs : public fm::FileDialogs {
public:
    QString Execute(QFileDialog& dialog) override;
    QStringList answers;
    QStringList dialogNames;
    // The path each dialog offered when it opened: its folder with the name selected in it.
    QStringList suggestions;
};

// A window under test with its collaborators and a temporary folder for fixtures.
struct WindowFixture {
    WindowFixture();
    ~WindowFixture();

    // Makes the window with the view exactly viewWidth x viewHeight.
    fm::TFormMain& Create(int viewWidth = 692, int viewHeight = 414);
    // The same with the real modal file dialogs instead of the scripted answers.
    fm::TFormMain& CreateWithModalDialogs();
    fm::TFormMain& Window() { return *window; }

    QString ProgramFilePath() const;
    // The automatic settings file beside the stand-in program file.
    QString SettingsPath() const;
    QString WritePicture(const QString& name, const QImage& image, const char* format = nullptr);
    QString WriteFile(const QString& name, const QByteArray& bytes);
    // Loads a picture through the picture command.
    void Open(const QString& path);
    // Closes the window, as the user would, and makes it anew: the next start.
    void Restart();
    // The error messages shown so far, one a line.
    std::string Shown() const { return errors->messages.join(u'\n').toStdString(); }

    QTemporaryDir dir;
    std::shared_ptr<RecordingErrorBox> errors = std::make_shared<RecordingErrorBox>();
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    std::unique_ptr<fm::TFormMain> window;
};

QImage UniformPicture(int width, int height, QColor color);
// Each pixel's red = x & 255, green = y & 255, blue = (x + y) & 255.
QImage PatternPicture(int width, int height);

} // namespace fmtest
