#include "support/WindowFixture.h"

#include "app/ElidedLabel.h"
#include "app/SpectrumChart.h"
#include "app/TImage32View.h"
#include "app/TSourceHolder.h"
#include "formstore/TAutoIni.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace fmtest;

namespace {

struct ComponentCase {
    const char* name;
    const char* parent;
    QRect geometry; // width/height 0: not checked (labels size themselves)
    const char* text;
    bool shown;
};

const ComponentCase Components[] = {
    {"SpeedButton1", "Panel1", {8, 8, 113, 25}, "Datei laden", true},
    {"Label1", "Panel1", {8, 67, 0, 0}, "Start x/y", true},
    {"Label2", "Panel1", {8, 123, 0, 0}, "Ende x/y", true},
    {"Breite", "Panel1", {8, 179, 0, 0}, "Breite", true},
    {"Label4", "Panel1", {8, 91, 0, 0}, "Wellenlänge", true},
    {"Label3", "Panel1", {8, 147, 0, 0}, "Wellenlänge", true},
    {"Label5", "Panel1", {8, 203, 0, 0}, "Faktor für rot", true},
    {"Label6", "Panel1", {8, 227, 0, 0}, "Faktor für grün", true},
    {"Label7", "Panel1", {8, 251, 0, 0}, "Faktor für blau", true},
    {"Label9", "Panel1", {8, 379, 0, 0}, "Limit in %", true},
    {"EditXS", "Panel1", {56, 64, 33, 21}, "100", true},
    {"EditYS", "Panel1", {88, 64, 33, 21}, "100", true},
    {"EditYE", "Panel1", {88, 120, 33, 21}, "200", true},
    {"EditWidth", "Panel1", {72, 176, 49, 21}, "50", true},
    {"EditXE", "Panel1", {56, 120, 33, 21}, "500", true},
    {"EditFileName", "Panel1", {72, 32, 49, 21}, "EditFileName", false},
    {"EditLS", "Panel1", {88, 88, 33, 21}, "400", true},
    {"EditLE", "Panel1", {88, 144, 33, 21}, "800", true},
    {"EditG", "Panel1", {88, 224, 33, 21}, "0.5", true},
    {"EditB", "Panel1", {88, 248, 33, 21}, "0.2", true},
    {"EditR", "Panel1", {88, 200, 33, 21}, "0.3", true},
    {"ButtonRef", "Panel1", {8, 352, 113, 25}, "Referenz festlegen", true},
    {"ButtonLoadConfig", "Panel1", {8, 272, 113, 25}, "Konfiguration laden", true},
    {"ButtonSaveConfig", "Panel1", {8, 296, 113, 25}, "Konfiguration speichern", true},
    {"CheckBoxRef", "Panel1", {8, 336, 113, 17}, "relativ zur Referenz", true},
    {"EditLim", "FormMain", {72, 376, 49, 21}, "10", true},
};

QString textOf(QWidget* w)
{
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    return {};
}

} // namespace

TEST(FormMain, ComponentsHaveTheirNamesParentsPlacesAndStartTexts)
{
    WindowFixture f;
    fm::TFormMain& w = f.Create();
    EXPECT_EQ(w.windowTitle(), "Farbmesser");
    for (const ComponentCase& c : Components) {
        SCOPED_TRACE(c.name);
        auto* widget = w.findChild<QWidget*>(c.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->parentWidget()->objectName(), c.parent);
        EXPECT_EQ(widget->pos(), c.geometry.topLeft());
        if (c.geometry.width() > 0) {
            EXPECT_EQ(widget->size(), c.geometry.size());
        }
        EXPECT_EQ(textOf(widget), QString::fromUtf8(c.text));
        EXPECT_EQ(widget->isVisibleTo(&w), c.shown);
    }
    EXPECT_FALSE(w.CheckBoxRef->isChecked());
    EXPECT_FALSE(w.Image321->isVisibleTo(&w));
    EXPECT_EQ(w.Image321->size(), QSize(105, 105));
    EXPECT_FALSE(w.SpeedButton1->icon().isNull());
}

TEST(FormMain, TheStoreCollectsTheThirteenControlsInCreationOrder)
{
    WindowFixture f;
    fm::TFormMain& w = f.Create();
    QStringList names;
    for (const fm::TAutoIniEntry& entry : w.AutoIni1->Entries()) {
        names.append(entry.Control->objectName());
        EXPECT_EQ(entry.Section, "FormMain");
    }
    EXPECT_EQ(names, QStringList({"EditXS", "EditYS", "EditYE", "EditWidth", "EditXE", "EditFileName",
                                  "EditLS", "EditLE", "EditG", "EditB", "EditR", "CheckBoxRef", "EditLim"}));
}

TEST(FormMain, TabOrderRunsThroughThePanelThenTheLimit)
{
    WindowFixture f;
    fm::TFormMain& w = f.Create();
    QStringList order;
    QWidget* widget = w.EditXS;
    for (int i = 0; i < 15; ++i) {
        order.append(widget->objectName());
        widget = widget->nextInFocusChain();
        while (!widget->isVisibleTo(&w) || widget->focusPolicy() == Qt::NoFocus ||
               widget->objectName().isEmpty())
            widget = widget->nextInFocusChain();
    }
    EXPECT_EQ(order, QStringList({"EditXS", "EditYS", "EditYE", "EditWidth", "EditXE", "EditLS", "EditLE",
                                  "EditG", "EditB", "EditR", "ButtonRef", "ButtonLoadConfig",
                                  "ButtonSaveConfig", "CheckBoxRef", "EditLim"}));
}

TEST(FormMain, ResizingKeepsChartHeightAndPanelWidth)
{
    WindowFixture f;
    fm::TFormMain& w = f.Create();
    for (QSize size : {QSize(821, 664), QSize(1200, 900), w.minimumSize()}) {
        w.resize(size);
        EXPECT_EQ(w.Chart1->geometry(), QRect(0, size.height() - 250, size.width(), 250));
        EXPECT_EQ(w.Panel1->geometry(), QRect(0, 0, 129, size.height() - 250));
        EXPECT_EQ(w.Image322->geometry(), QRect(129, 0, size.width() - 129, size.height() - 250));
    }
}

TEST(FormMain, FirstStartShowsTheDefaultNameAndNoPicture)
{
    WindowFixture f;
    fm::TFormMain& w = f.Create();
    EXPECT_EQ(w.LabelFileName->text(), "EditFileName");
    EXPECT_TRUE(w.Image322->Bitmap().Empty());
    EXPECT_EQ(w.Session().Result().curves.All.Count(), 0);
    EXPECT_TRUE(f.errors->messages.isEmpty());
}

TEST(FormMain, ErrorsShowTheProgramNameAndAFullStop)
{
    EXPECT_EQ(fm::ErrorBoxText("Gleitkommaüberlauf"), "Gleitkommaüberlauf.");
    EXPECT_EQ(fm::ErrorBoxText("Schon fertig."), "Schon fertig.");
    WindowFixture f;
    fm::TFormMain& w = f.Create();
    w.EditXS->setText("1e39");
    QTest::keyClick(w.EditXS, Qt::Key_Return);
    ASSERT_EQ(f.errors->messages, QStringList({QString::fromUtf8("Gleitkommaüberlauf.")}));
    // A failure of a field keeps the error icon; warnings are for the later features' input problems.
    EXPECT_TRUE(f.errors->warnings.isEmpty());
    // The program file's name without extension.
    EXPECT_EQ(f.errors->captions.first(), "app-FormMainTest");
}

TEST(FormMain, TheErrorBoxTakesTheApplicationsName)
{
    WindowFixture f;
    fm::TFormMain& w = f.Create();
    const QString testName = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QStringLiteral("Farbmesser"));
    w.EditXS->setText("1e39");
    QTest::keyClick(w.EditXS, Qt::Key_Return);
    QCoreApplication::setApplicationName(testName);
    EXPECT_EQ(f.errors->captions, QStringList({"Farbmesser"}));
}

// Every control of the panel lies inside it and clear of the chart, at any size the window can take.
TEST(FormMain, AtItsSmallestTheWindowKeepsEveryControlClearOfTheChart)
{
    WindowFixture f;
    fm::TFormMain& w = f.Create();
    for (QSize size : {QSize(300, 200), QSize(500, 400), QSize(821, 500), QSize(400, 900)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        w.resize(size);
        EXPECT_GE(w.width(), size.width() > w.minimumWidth() ? size.width() : w.minimumWidth());
        QList<QWidget*> controls = w.Panel1->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        controls << w.EditLim;
        for (QWidget* control : controls) {
            if (!control->isVisibleTo(&w))
                continue;
            SCOPED_TRACE(control->objectName().toStdString());
            const QRect inWindow(control->mapTo(&w, QPoint(0, 0)), control->size());
            EXPECT_TRUE(w.Panel1->geometry().contains(inWindow));
            EXPECT_FALSE(inWindow.intersects(w.Chart1->geometry()));
        }
        EXPECT_GT(w.Image322->width(), 0);
    }
}

TEST(FormMain, ALongFileNameIsShortenedInTheMiddleAndShownWholeAsTooltip)
{
    WindowFixture f;
    fm::TFormMain& w = f.Create();
    const QString name = "natriumdampflampe-im-labor-aufgenommen-am-vierten-mai";
    const QString picture = f.WritePicture(name + ".png", UniformPicture(40, 30, Qt::yellow));
    f.Open(picture);
    QLabel* label = w.LabelFileName;
    EXPECT_EQ(label->text(), name);
    EXPECT_EQ(label->toolTip(), picture);
    const QRect inPanel = label->geometry();
    EXPECT_LE(inPanel.right(), w.SpeedButton1->geometry().right());

    auto* elided = qobject_cast<fm::ElidedLabel*>(label);
    ASSERT_NE(elided, nullptr);
    const QString shown = elided->ShownText();
    EXPECT_TRUE(shown.startsWith("natrium")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("mai")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->width());

    // A short name is shown whole.
    f.Open(f.WritePicture("kurz.png", UniformPicture(40, 30, Qt::yellow)));
    EXPECT_EQ(elided->ShownText(), "kurz");
}

struct NarrowFieldCase {
    const char* how;
    std::function<void(WindowFixture&)> set;
};

// A 33-pixel field whose text the program sets shows the text's leading digits, not its end.
TEST(FormMain, FieldsSetByTheProgramShowTheStartOfTheirText)
{
    const auto atStart = [](fm::TFormMain& w) {
        QStringList wrong;
        for (QLineEdit* edit : {w.EditXS, w.EditYS, w.EditXE, w.EditYE, w.EditLS, w.EditLE, w.EditWidth,
                                w.EditR, w.EditG, w.EditB, w.EditLim})
            if (edit->cursorPosition() != 0)
                wrong << edit->objectName() + "=" + edit->text();
        return wrong.join(' ').toStdString();
    };
    const QByteArray config =
        "[FormMain]\r\nEditXS=1234.5\r\nEditYS=2345.5\r\nEditYE=958.521\r\n"
        "EditWidth=50\r\nEditXE=3456.5\r\nEditLS=269.089\r\nEditLE=958.521\r\n"
        "EditG=0.587\r\nEditB=0.114\r\nEditR=0.299\r\nCheckBoxRef=0\r\nEditLim=12.5\r\n";
    const NarrowFieldCase cases[] = {
        {"start", [](WindowFixture& f) { f.Create(); }},
        {"restore",
         [&](WindowFixture& f) {
             f.WriteFile("Farbmesser.ini", config);
             f.Create();
         }},
        {"configuration",
         [&](WindowFixture& f) {
             fm::TFormMain& w = f.Create();
             f.dialogs->answers.append(f.WriteFile("k.ini", config));
             w.ButtonLoadConfig->click();
         }},
        {"drag",
         [](WindowFixture& f) {
             fm::TFormMain& w = f.Create();
             f.Open(f.WritePicture("gross.png", UniformPicture(6000, 4000, Qt::gray)));
             QTest::mousePress(w.Image322, Qt::LeftButton, {}, QPoint(600, 300));
             QTest::mouseMove(w.Image322, QPoint(620, 310));
             QTest::mouseRelease(w.Image322, Qt::LeftButton, {}, QPoint(620, 310));
             QTest::mousePress(w.Image322, Qt::RightButton, {}, QPoint(650, 350));
             QTest::mouseRelease(w.Image322, Qt::RightButton, {}, QPoint(650, 350));
         }},
    };
    for (const NarrowFieldCase& c : cases) {
        SCOPED_TRACE(c.how);
        WindowFixture f;
        c.set(f);
        EXPECT_EQ(atStart(f.Window()), "");
        EXPECT_TRUE(f.errors->messages.isEmpty()) << f.Shown();
    }
    // The stored texts stay as they were.
    WindowFixture f;
    f.WriteFile("Farbmesser.ini", config);
    f.Create();
    EXPECT_EQ(f.Window().EditLS->text(), "269.089");
    f.window->close();
    QFile saved(f.SettingsPath());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("EditLS=269.089\r\n"));
}

// Every field and button of the panel says what it is for; the wavelength fields say so again once a
// calibration has taken their place and been switched off.
TEST(FormMain, ThePanelsFieldsAndButtonsHaveTooltips)
{
    WindowFixture f;
    fm::TFormMain& w = f.Create();
    for (const ComponentCase& c : Components) {
        auto* widget = w.findChild<QWidget*>(c.name);
        ASSERT_NE(widget, nullptr) << c.name;
        if (!c.shown || qobject_cast<QLabel*>(widget))
            continue;
        EXPECT_FALSE(widget->toolTip().isEmpty()) << c.name;
        if (qobject_cast<QLineEdit*>(widget)) {
            EXPECT_TRUE(widget->toolTip().endsWith("Enter rechnet neu.")) << c.name;
        }
    }
    EXPECT_EQ(w.EditLS->toolTip(), "Wellenlänge am Startpunkt in nm. Enter rechnet neu.");
}
