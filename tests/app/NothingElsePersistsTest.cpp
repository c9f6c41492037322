#include "support/WindowFixture.h"

#include <QDirIterator>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using namespace fmtest;

namespace {

// Answers the dialog once it is on screen, inside its event loop, with keys as a user types them.
void answerWhenShown(QFileDialog* dialog, const QString& path)
{
    auto* timer = new QTimer(dialog);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, dialog, [dialog, timer, path] {
        if (!dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (path.isEmpty() || !edit) {
            QTest::keyClick(dialog, Qt::Key_Escape);
            return;
        }
        edit->setText(path);
        QTest::keyClick(edit, Qt::Key_Return);
    });
    timer->start();
}

QStringList filesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next().mid(folder.size() + 1);
    return files;
}

// Qt's file dialogs keep a history in the user's configuration folder unless told otherwise; the program
// keeps nothing but its settings and configuration files.
TEST(NothingElsePersists, DialogsLeaveNoFileInTheUsersFolders)
{
    // Before anything in this process reads Qt's settings paths.
    QTemporaryDir home;
    QTemporaryDir cache;
    for (const auto& [name, path] : {std::pair<const char*, QString>{"HOME", home.path()},
                                     {"XDG_CONFIG_HOME", home.filePath(".config")},
                                     {"XDG_DATA_HOME", home.filePath(".local/share")},
                                     {"XDG_STATE_HOME", home.filePath(".local/state")},
                                     {"XDG_CACHE_HOME", cache.path()}})
        setenv(name, path.toLocal8Bit().constData(), 1);

    {
        WindowFixture f;
        fm::TFormMain& w = f.CreateWithModalDialogs();
        const QString picture = f.WritePicture("p.png", UniformPicture(40, 30, Qt::green));
        const QString config = f.dir.filePath("setup.ini");
        answerWhenShown(w.OpenDialog1, picture);
        w.SpeedButton1->click();
        answerWhenShown(w.SaveDialogConfig, config);
        w.ButtonSaveConfig->click();
        answerWhenShown(w.OpenDialogConfig, config);
        w.ButtonLoadConfig->click();
        answerWhenShown(w.OpenDialogConfig, QString());
        w.ButtonLoadConfig->click();
        EXPECT_EQ(w.EditFileName->text(), picture);
        EXPECT_TRUE(QFile::exists(config));
        w.close();
        f.window.reset();
        EXPECT_TRUE(QFile::exists(f.SettingsPath()));
        EXPECT_TRUE(f.errors->messages.isEmpty()) << f.Shown();
    }
    EXPECT_EQ(filesBelow(home.path()), QStringList());
}

} // namespace
