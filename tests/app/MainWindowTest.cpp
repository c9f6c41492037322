// The frame with the menu bar: the client area keeps its controls and size, the menus reach the window's own
// commands, and closing saves the settings once.
#include "support/ExtrasFixture.h"

#include "app/MainWindow.h"
#include "app/SpectrumChart.h"
#include "app/TImage32View.h"
#include "common/Version.h"
#include "export/ProfileCsv.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <memory>

using namespace fmtest;

namespace {

std::unique_ptr<fm::MainWindow> CreateFrame(WindowFixture& f)
{
    fm::FormMainServices services;
    services.errorBox = f.errors;
    services.dialogs = f.dialogs;
    services.programFilePath = f.ProgramFilePath();
    services.configDirectory = f.dir.filePath("config");
    auto frame = std::make_unique<fm::MainWindow>(services);
    frame->show();
    return frame;
}

QStringList Texts(const QList<QAction*>& actions)
{
    QStringList texts;
    for (const QAction* action : actions)
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

QAction& Action(const fm::MainWindow& frame, const char* name)
{
    auto* action = frame.findChild<QAction*>(name);
    EXPECT_NE(action, nullptr) << name;
    static QAction none;
    return action ? *action : none;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(MainWindow, MenuBarAboveAClientAreaOfTheDesignedSizeAndLayout)
{
    WindowFixture f;
    const auto frame = CreateFrame(f);
    fm::TFormMain& w = frame->Form();
    EXPECT_EQ(frame->windowTitle(), "Farbmesser");
    EXPECT_EQ(frame->centralWidget(), &w);
    EXPECT_EQ(w.size(), QSize(821, 664));
    EXPECT_EQ(w.y(), frame->menuBar()->geometry().bottom() + 1);
    EXPECT_EQ(w.Image322->geometry(), QRect(129, 0, 692, 414));
    EXPECT_EQ(w.Chart1->geometry(), QRect(0, 414, 821, 250));
    EXPECT_EQ(w.Panel1->geometry(), QRect(0, 0, 129, 414));
    EXPECT_EQ(w.EditXS->geometry(), QRect(56, 64, 33, 21));

    EXPECT_EQ(Texts(frame->menuBar()->actions()), QStringList({"&Datei", "&Hilfe"}));
    EXPECT_EQ(
        Texts(frame->FileMenu()->actions()),
        QStringList({"Bild &laden…\tStrg+O", "-", "&Konfiguration laden…", "Konfiguration &speichern…", "-",
                     "Kurven als CSV speichern…", "Diagramm als Bild speichern…", "-", "&Beenden"}));
    EXPECT_EQ(Texts(frame->HelpMenu()->actions()), QStringList({"&Bedienung", "Ü&ber Farbmesser"}));

    // Resizing the frame resizes the client area as resizing the window did.
    frame->resize(1021, 964 + frame->menuBar()->height());
    EXPECT_EQ(w.size(), QSize(1021, 964));
    EXPECT_EQ(w.Chart1->geometry(), QRect(0, 714, 1021, 250));
    EXPECT_EQ(w.Image322->geometry(), QRect(129, 0, 892, 714));
}

TEST(MainWindow, FeatureMenusGoBeforeHelp)
{
    WindowFixture f;
    const auto frame = CreateFrame(f);
    frame->AddMenu("Messung");
    frame->AddMenu("Kalibrierung");
    EXPECT_EQ(Texts(frame->menuBar()->actions()),
              QStringList({"&Datei", "Messung", "Kalibrierung", "&Hilfe"}));
}

TEST(MainWindow, FileMenuRunsTheWindowsCommandsWithTheirDialogs)
{
    const std::vector<std::pair<const char*, QString>> cases = {
        {"ActionOpenPicture", "OpenDialog1"},     {"ActionLoadConfig", "OpenDialogConfig"},
        {"ActionSaveConfig", "SaveDialogConfig"}, {"ActionSaveCurves", "SaveDialogCurves"},
        {"ActionSaveChart", "SaveDialogChart"},
    };
    WindowFixture f;
    const auto frame = CreateFrame(f);
    // With nothing to export the export commands are off.
    EXPECT_FALSE(Action(*frame, "ActionSaveCurves").isEnabled());
    EXPECT_FALSE(Action(*frame, "ActionSaveChart").isEnabled());
    f.dialogs->answers.append(f.WritePicture("probe.png", PatternPicture(600, 300)));
    frame->Form().SpeedButton1->click();
    for (const auto& [action, dialog] : cases) {
        f.dialogs->dialogNames.clear();
        Action(*frame, action).trigger(); // cancelled: nothing happens
        EXPECT_EQ(f.dialogs->dialogNames, QStringList(dialog)) << action;
    }
    EXPECT_EQ(f.Shown(), "");
}

TEST(MainWindow, FileMenuLoadsMeasuresAndSavesLikeTheButtons)
{
    WindowFixture f;
    const auto frame = CreateFrame(f);
    fm::TFormMain& w = frame->Form();

    f.dialogs->answers.append(f.WritePicture("probe.png", PatternPicture(600, 300)));
    Action(*frame, "ActionOpenPicture").trigger();
    EXPECT_EQ(w.LabelFileName->text(), "probe");
    SetHorizontalLine(w, 50);
    ASSERT_EQ(w.Session().Result().curves.All.Count(), 401);

    f.dialogs->answers.append(f.dir.filePath("kurven.csv"));
    Action(*frame, "ActionSaveCurves").trigger();
    EXPECT_EQ(ReadAll(f.dir.filePath("kurven.csv")).toStdString(), fm::ProfileCsv(w.Session().Result()));

    f.dialogs->answers.append(f.dir.filePath("messung"));
    Action(*frame, "ActionSaveConfig").trigger();
    EXPECT_TRUE(ReadAll(f.dir.filePath("messung.ini")).contains("EditWidth=1"));

    w.EditWidth->setText("7");
    f.dialogs->answers.append(f.dir.filePath("messung.ini"));
    Action(*frame, "ActionLoadConfig").trigger();
    EXPECT_EQ(w.EditWidth->text(), "1");
    EXPECT_EQ(f.Shown(), "");
}

TEST(MainWindow, ErrorsOfMenuCommandsGoToTheErrorBox)
{
    WindowFixture f;
    const auto frame = CreateFrame(f);
    f.dialogs->answers.append(f.WritePicture("probe.png", PatternPicture(600, 300)));
    frame->Form().SpeedButton1->click();
    f.dialogs->answers.append(f.dir.filePath("diagramm.xyz"));
    Action(*frame, "ActionSaveChart").trigger();
    EXPECT_NE(f.Shown(), "");
    EXPECT_EQ(f.errors->captions.size(), 1);
}

TEST(MainWindow, ClosingSavesTheSettingsOnce)
{
    for (const bool byMenu : {false, true}) {
        WindowFixture f;
        auto frame = CreateFrame(f);
        frame->Form().EditXS->setText("123");
        if (byMenu)
            Action(*frame, "ActionQuit").trigger();
        else
            EXPECT_TRUE(frame->close());
        EXPECT_FALSE(frame->isVisible());
        EXPECT_TRUE(ReadAll(f.SettingsPath()).contains("EditXS=123")) << byMenu;
        // Nothing more is written when the frame goes.
        ASSERT_TRUE(QFile::remove(f.SettingsPath()));
        frame.reset();
        EXPECT_FALSE(QFile::exists(f.SettingsPath())) << byMenu;
        EXPECT_EQ(f.Shown(), "");
    }
}

TEST(MainWindow, HelpShowsHowToUseItAndWhatItIs)
{
    WindowFixture f;
    const auto frame = CreateFrame(f);
    Action(*frame, "ActionOperatingHelp").trigger();
    auto* help = frame->findChild<QMessageBox*>("OperatingHelp");
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->windowTitle(), "Bedienung");
    for (const char* part : {"Datei laden", "linke", "rechte", "Referenz festlegen",
                             "Konfiguration speichern", "Farbmesser.ini", "farbmesser-cli"})
        EXPECT_TRUE(help->text().contains(QString::fromUtf8(part))) << part;

    Action(*frame, "ActionAbout").trigger();
    auto* about = frame->findChild<QMessageBox*>("About");
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->windowTitle(), "Über Farbmesser");
    for (const QString& part :
         {QStringLiteral("Farbmesser ") + fm::kVersion, QStringLiteral("GNU General Public License"),
          QStringLiteral("Qt ") + qVersion(), QStringLiteral("QCustomPlot 2."), QStringLiteral("libwmf"),
          QStringLiteral("libemf2svg")})
        EXPECT_TRUE(about->text().contains(part)) << part.toStdString();
    // The boxes do not block the window; closing them frees them.
    EXPECT_FALSE(help->isModal());
    help->close();
    about->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frame->findChildren<QMessageBox*>().size(), 0);
}

} // namespace
