// The frame with the menu bar: the client area keeps its controls and size, the menus reach the window's own
// commands, and closing saves the settings once.
#include "support/ExtrasFixture.h"

#include "app/MainWindow.h"
#include "app/RecentPictures.h"
#include "app/SpectrumChart.h"
#include "app/TImage32View.h"
#include "app/WindowPlacement.h"
#include "common/FileContents.h"
#include "common/Version.h"
#include "export/ProfileCsv.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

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

void open(WindowFixture& f, fm::MainWindow& frame, const QString& path)
{
    f.dialogs->answers.append(path);
    frame.Form().SpeedButton1->click();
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
    EXPECT_EQ(Texts(frame->FileMenu()->actions()),
              QStringList({"Bild &laden…\tStrg+O", "&Zuletzt geöffnet", "-", "&Konfiguration laden…",
                           "Konfiguration &speichern…", "-", "Kurven als CSV speichern…",
                           "Kurven als CSV für Tabellenkalkulation speichern…",
                           "Diagramm als Bild speichern…", "-", "&Beenden"}));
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

// The help is longer than a small screen is high: both boxes stay inside the available screen, and what does
// not fit scrolls, with every word of the text still there.
TEST(MainWindow, HelpBoxesFitTheScreenAndTheirTextScrolls)
{
    WindowFixture f;
    const auto frame = CreateFrame(f);
    const struct {
        const char* action;
        const char* box;
        bool scrolls;
    } cases[] = {{"ActionOperatingHelp", "OperatingHelp", true}, {"ActionAbout", "About", false}};
    for (const auto& c : cases) {
        Action(*frame, c.action).trigger();
        auto* box = frame->findChild<QMessageBox*>(c.box);
        ASSERT_NE(box, nullptr) << c.box;
        QCoreApplication::processEvents();
        const QRect available = box->screen()->availableGeometry();
        EXPECT_LE(box->frameGeometry().height(), available.height()) << c.box;
        EXPECT_LE(box->frameGeometry().width(), available.width()) << c.box;
        EXPECT_TRUE(available.contains(box->frameGeometry())) << c.box;
        auto* scroll = box->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr) << c.box;
        EXPECT_TRUE(scroll->isVisible()) << c.box;
        auto* text = qobject_cast<QLabel*>(scroll->widget());
        ASSERT_NE(text, nullptr) << c.box;
        EXPECT_EQ(text->text(), box->text()) << c.box;
        EXPECT_TRUE(text->wordWrap()) << c.box;
        EXPECT_EQ(scroll->verticalScrollBar()->maximum() > 0, c.scrolls) << c.box;
        EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0) << c.box;
        // Scrolled to the end, the last line is in view.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        EXPECT_GE(scroll->viewport()->height() - text->y(), text->height()) << c.box;
        box->close();
    }
}

// The title names the picture shown; "Zuletzt geöffnet" lists the pictures opened, newest first, and opens
// them; list and the frame's place come back at the next start, each in a section of its own, which a
// window that showed one picture and was never moved does not write.
TEST(MainWindow, TitleRecentPicturesAndPlaceOfTheFrame)
{
    WindowFixture f;
    const QString sonne = f.WritePicture("sonne.png", PatternPicture(600, 300));
    const QString lampe = f.WritePicture("lampe.png", PatternPicture(500, 300));
    {
        auto frame = CreateFrame(f);
        EXPECT_FALSE(frame->FileMenu()->findChild<QMenu*>("MenuRecent")->isEnabled());
        open(f, *frame, sonne);
        EXPECT_EQ(frame->windowTitle(), "sonne.png – Farbmesser");
        frame->close();
        const QByteArray settings = ReadAll(f.SettingsPath());
        EXPECT_FALSE(settings.contains("[Zuletzt")) << settings.toStdString();
        EXPECT_FALSE(settings.contains("[Fenster]")) << settings.toStdString();
    }
    {
        auto frame = CreateFrame(f);
        EXPECT_EQ(frame->windowTitle(), "sonne.png – Farbmesser");
        EXPECT_EQ(frame->Recent()->Paths(), QStringList({sonne}));
        open(f, *frame, lampe);
        open(f, *frame, f.dir.filePath("fehlt.png"));
        EXPECT_EQ(frame->windowTitle(), "Farbmesser");
        EXPECT_EQ(frame->Recent()->Paths(), QStringList({lampe, sonne}));
        QMenu* recent = frame->FileMenu()->findChild<QMenu*>("MenuRecent");
        EXPECT_EQ(Texts(recent->actions()), QStringList({"&1 lampe.png", "&2 sonne.png"}));
        recent->actions()[1]->trigger();
        EXPECT_EQ(frame->Form().EditFileName->text(), sonne);
        EXPECT_EQ(frame->Recent()->Paths(), QStringList({sonne, lampe}));
        frame->setGeometry(50, 60, 700, 700);
        frame->close();
    }
    EXPECT_TRUE(
        ReadAll(f.SettingsPath()).contains("[Fenster]\r\nLinks=50\r\nOben=60\r\nBreite=700\r\nHoehe=700\r\n"))
        << ReadAll(f.SettingsPath()).toStdString();
    fm::FormMainServices services;
    services.errorBox = f.errors;
    services.dialogs = f.dialogs;
    services.programFilePath = f.ProgramFilePath();
    services.configDirectory = f.dir.filePath("config");
    fm::MainWindow again(services);
    again.ShowAsLastTime();
    EXPECT_EQ(again.geometry(), QRect(50, 60, 700, 700));
    EXPECT_EQ(again.Recent()->Paths(), QStringList({sonne, lampe}));
    EXPECT_EQ(f.Shown(), "");
}

// A place stored on a larger or another screen is moved and shrunk onto the screen at hand.
TEST(MainWindow, AStoredPlaceIsFittedIntoTheScreen)
{
    const QRect screen(0, 0, 1366, 740);
    const struct {
        QRect stored, expected;
    } cases[] = {
        {QRect(50, 60, 700, 600), QRect(50, 60, 700, 600)},
        {QRect(1200, 600, 700, 600), QRect(666, 140, 700, 600)},
        {QRect(-300, -20, 2000, 1000), QRect(0, 0, 1366, 740)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fm::FitIntoScreen(c.stored, screen), c.expected) << c.stored.x();
}

} // namespace
