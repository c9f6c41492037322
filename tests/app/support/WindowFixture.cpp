#include "WindowFixture.h"

#include "app/TImage32View.h"

#include <QFile>
#include <QFileDialog>
#include <QToolButton>

namespace fmtest {

QString ScriptedDialogs::Execute(QFileDialog& dialog)
{
    dialogNames.append(dialog.objectName());
    suggestions.append(dialog.selectedFiles().value(0));
    return answers.isEmpty() ? QString() : answers.takeFirst();
}

WindowFixture::WindowFixture() = default;
WindowFixture::~WindowFixture() = default;

namespace {

std::unique_ptr<fm::TFormMain> makeWindow(WindowFixture& f, std::shared_ptr<fm::FileDialogs> dialogs)
{
    fm::FormMainServices services;
    services.errorBox = f.errors;
    services.dialogs = std::move(dialogs);
    // The automatic settings file lands beside this stand-in program file, in the test's folder.
    services.programFilePath = f.ProgramFilePath();
    services.configDirectory = f.dir.filePath("config");
    return std::make_unique<fm::TFormMain>(services);
}

} // namespace

fm::TFormMain& WindowFixture::Create(int viewWidth, int viewHeight)
{
    window = makeWindow(*this, dialogs);
    window->resize(viewWidth + 129, viewHeight + 250);
    window->show();
    return *window;
}

fm::TFormMain& WindowFixture::CreateWithModalDialogs()
{
    window = makeWindow(*this, std::make_shared<fm::ModalFileDialogs>());
    window->show();
    return *window;
}

QString WindowFixture::ProgramFilePath() const
{
    return dir.filePath("farbmesser");
}

QString WindowFixture::SettingsPath() const
{
    return dir.filePath("Farbmesser.ini");
}

QString WindowFixture::WritePicture(const QString& name, const QImage& image, const char* format)
{
    const QString path = dir.filePath(name);
    image.save(path, format ? format : "PNG");
    return path;
}

QString WindowFixture::WriteFile(const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

void WindowFixture::Open(const QString& path)
{
    dialogs->answers.append(path);
    window->SpeedButton1->click();
}

void WindowFixture::Restart()
{
    window->close();
    window.reset();
    Create();
}

QImage UniformPicture(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

QImage PatternPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x & 255, y & 255, (x + y) & 255));
    return image;
}

} // namespace fmtest
