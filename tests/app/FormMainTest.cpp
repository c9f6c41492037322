#include "support/WindowFixture.h"

#include "app/SpectrumChart.h"
#include "app/TImage32View.h"
#include "app/TSourceHolder.h"
#include "settings/TAutoIni.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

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
    for (QSize size : {QSize(821, 664), QSize(1200, 900), QSize(500, 400)}) {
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
    // The program file's name without extension.
    EXPECT_EQ(f.errors->captions.first(), "app-FormMainTest");
}
