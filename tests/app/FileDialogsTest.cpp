#include "support/WindowFixture.h"

#include "app/FileDialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace fmtest;

namespace {

QStringList visiblePopups()
{
    QStringList popups;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->windowType() == Qt::Popup)
            popups << widget->metaObject()->className();
    return popups;
}

// Runs `user` once the dialog is on screen, inside its event loop. A dialog still open after that is closed,
// so that a failing test cannot hang.
void whenShown(QFileDialog* dialog, std::function<void()> user)
{
    QTimer::singleShot(10000, dialog, [dialog] {
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the dialog stayed open";
            dialog->reject();
        }
    });
    auto* timer = new QTimer(dialog);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, dialog, [dialog, timer, user] {
        if (!dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        user();
    });
    timer->start();
}

// Types the path into the dialog's name field as a user does, waits for the completer's suggestion, and
// accepts with Enter while the suggestion is open.
void typeAndEnter(QFileDialog* dialog, const QString& path, bool* suggestionShown)
{
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    QApplication::setActiveWindow(dialog);
    edit->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, 2000));
    // The folder's names arrive in the background, as they do while a user types.
    QTest::keyClicks(edit, path.chopped(1));
    QTest::qWait(200);
    QTest::keyClicks(edit, path.right(1));
    QCompleter* completer = edit->completer();
    *suggestionShown = completer && QTest::qWaitFor([&] { return completer->popup()->isVisible(); }, 5000);
    QWidget* target = *suggestionShown ? static_cast<QWidget*>(completer->popup()) : edit;
    QTest::keyClick(target, Qt::Key_Return);
}

struct DialogCase {
    const char* dialog;
    std::function<void(fm::TFormMain&)> open;
    QString file;
    std::function<bool(fm::TFormMain&)> done; // the dialog's command did its work
};

TEST(FileDialogs, NothingOfADialogStaysOnScreenAfterEnterInTheNameField)
{
    WindowFixture f;
    fm::TFormMain& w = f.CreateWithModalDialogs();
    const QString picture = f.WritePicture("spektrum-aufnahme.png", UniformPicture(40, 30, Qt::green));
    const QString config = f.WriteFile("einstellung-alpha.ini", "[FormMain]\r\nEditXS=7\r\n");
    const DialogCase cases[] = {
        {"OpenDialog1", [](fm::TFormMain& w) { w.SpeedButton1->click(); }, picture,
         [&](fm::TFormMain& w) { return w.EditFileName->text() == picture; }},
        {"OpenDialogConfig", [](fm::TFormMain& w) { w.ButtonLoadConfig->click(); }, config,
         [](fm::TFormMain& w) { return w.EditXS->text() == "7"; }},
        {"SaveDialogConfig",
         [](fm::TFormMain& w) {
             w.EditXS->setText("8");
             w.ButtonSaveConfig->click();
         },
         config,
         [&](fm::TFormMain&) {
             QFile saved(config);
             return saved.open(QIODevice::ReadOnly) && saved.readAll().contains("EditXS=8\r\n");
         }},
    };
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.dialog);
        auto* dialog = w.findChild<QFileDialog*>(c.dialog);
        ASSERT_NE(dialog, nullptr);
        bool suggestionShown = false;
        whenShown(dialog, [&] { typeAndEnter(dialog, c.file, &suggestionShown); });
        c.open(w);
        EXPECT_TRUE(suggestionShown);
        EXPECT_TRUE(c.done(w));
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(visiblePopups(), QStringList());
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        QApplication::processEvents();
        EXPECT_EQ(visiblePopups(), QStringList());
    }
    EXPECT_TRUE(f.errors->messages.isEmpty()) << f.Shown();
}

QStringList listedNames(QFileDialog* dialog)
{
    auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
    QStringList names;
    if (!list)
        return names;
    const QModelIndex root = list->rootIndex();
    for (int row = 0; row < list->model()->rowCount(root); ++row)
        names << list->model()->index(row, 0, root).data().toString();
    names.sort();
    return names;
}

TEST(FileDialogs, AllFilesListsNamesWithoutADotToo)
{
    WindowFixture f;
    fm::TFormMain& w = f.Create();
    const QString folder = f.dir.filePath("auswahl");
    QDir().mkpath(folder);
    for (const char* name : {"a.ini", "LIESMICH", "b.txt"})
        QFile(folder + "/" + name).open(QIODevice::WriteOnly);

    for (QFileDialog* dialog : {w.OpenDialogConfig, w.SaveDialogConfig}) {
        SCOPED_TRACE(dialog->objectName().toStdString());
        dialog->setDirectory(folder);
        dialog->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return listedNames(dialog) == QStringList({"a.ini"}); }, 5000))
            << listedNames(dialog).join(' ').toStdString();

        // The user picks the second entry of the filter box.
        auto* filters = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(filters, nullptr);
        EXPECT_EQ(filters->itemText(1), "alle Dateien (*.*)");
        filters->setFocus();
        QTest::keyClick(filters, Qt::Key_Down);
        EXPECT_EQ(filters->currentText(), "alle Dateien (*.*)");
        const QStringList all = {"LIESMICH", "a.ini", "b.txt"};
        EXPECT_TRUE(QTest::qWaitFor([&] { return listedNames(dialog) == all; }, 5000))
            << listedNames(dialog).join(' ').toStdString();

        // And back: only the configurations again.
        QTest::keyClick(filters, Qt::Key_Up);
        EXPECT_TRUE(QTest::qWaitFor([&] { return listedNames(dialog) == QStringList({"a.ini"}); }, 5000))
            << listedNames(dialog).join(' ').toStdString();
        dialog->hide();
    }
}

} // namespace
