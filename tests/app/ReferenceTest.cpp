#include "support/WindowFixture.h"

#include "app/SpectrumChart.h"
#include "app/TImage32View.h"
#include "app/TSourceHolder.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace fmtest;

namespace {

struct ReferenceFixture : WindowFixture {
    ReferenceFixture()
    {
        Create(1000, 800);
        Open(WritePicture("p.png", UniformPicture(600, 300, QColor(200, 100, 50))));
    }
};

void expectAllNear(const fm::Series& s, double value)
{
    ASSERT_GT(s.Count(), 0);
    for (int i = 0; i < s.Count(); ++i)
        ASSERT_NEAR(s.YValue(i), value, 1e-9) << "point " << i;
}

} // namespace

TEST(Reference, CaptureWithTheBoxClearCopiesTheLastCurve)
{
    ReferenceFixture f;
    fm::TFormMain& w = f.Window();
    w.EditXE->setText("300"); // edited without Enter: not yet measured
    w.ButtonRef->click();
    EXPECT_FALSE(w.CheckBoxRef->isChecked());
    ASSERT_EQ(w.Session().Reference().Count(), 414);
    for (int i = 0; i < 414; ++i) {
        EXPECT_EQ(w.Session().Reference().XValue(i), w.Session().Result().curves.All.XValue(i));
        EXPECT_EQ(w.Session().Reference().YValue(i), w.Session().Result().curves.All.YValue(i));
    }
    EXPECT_EQ(w.Session().Result().curves.R.Count(), 414); // still the absolute curves
    // Nothing else shows that the button did anything: the chart says so, until the next measurement.
    ASSERT_FALSE(w.LabelFileName->text().isEmpty());
    EXPECT_EQ(w.Chart1->Notice(), "Referenz festgelegt: " + w.LabelFileName->text());
    QTest::keyClick(w.EditXE, Qt::Key_Return);
    EXPECT_EQ(w.Chart1->Notice(), "");
}

TEST(Reference, RelativeModeShowsPercentOfTheReference)
{
    ReferenceFixture f;
    fm::TFormMain& w = f.Window();
    w.ButtonRef->click();
    w.CheckBoxRef->click();
    EXPECT_TRUE(w.CheckBoxRef->isChecked());
    EXPECT_EQ(w.Session().Result().curves.R.Count(), 0);
    EXPECT_EQ(w.Session().Result().curves.G.Count(), 0);
    EXPECT_EQ(w.Session().Result().curves.B.Count(), 0);
    expectAllNear(w.Session().Result().curves.All, 100);
    EXPECT_NEAR(w.Chart1->LeftMaximum(), 105, 1e-9);
    // A longer line: positions beyond the reference are 0, paired by index.
    w.EditXE->setText("550");
    QTest::keyClick(w.EditXE, Qt::Key_Return);
    const fm::Series& all = w.Session().Result().curves.All;
    ASSERT_GT(all.Count(), 414);
    EXPECT_NEAR(all.YValue(413), 100, 1e-9);
    EXPECT_EQ(all.YValue(414), 0);
    // Back to absolute mode: the three channel curves return at once.
    w.CheckBoxRef->click();
    EXPECT_EQ(w.Session().Result().curves.R.Count(), all.Count());
    EXPECT_NEAR(w.Session().Result().curves.R.YValue(0), 200, 1e-12);
}

TEST(Reference, CaptureWithTheBoxTickedRecalculatesTwice)
{
    ReferenceFixture f;
    fm::TFormMain& w = f.Window();
    w.CheckBoxRef->click(); // relative without a reference: all 0
    expectAllNear(w.Session().Result().curves.All, 0);
    w.EditXE->setText("300"); // measured by the nested absolute update of the capture
    w.ButtonRef->click();
    EXPECT_TRUE(w.CheckBoxRef->isChecked());
    // (100,100)-(300,200): 223.6 long, 224 steps.
    EXPECT_EQ(w.Session().Reference().Count(), 225);
    expectAllNear(w.Session().Result().curves.All, 100);
    EXPECT_TRUE(f.errors->messages.isEmpty());
    EXPECT_EQ(w.Chart1->Notice(), "Referenz festgelegt: " + w.LabelFileName->text());
}

TEST(Reference, LimitOverflowLeavesTheReferenceEmptyAndTheBoxAsItWas)
{
    ReferenceFixture f;
    fm::TFormMain& w = f.Window();
    w.ButtonRef->click();
    ASSERT_EQ(w.Session().Reference().Count(), 414);
    w.CheckBoxRef->click();
    w.EditLim->setText("1e41");
    w.ButtonRef->click();
    EXPECT_EQ(f.errors->messages, QStringList({QString::fromUtf8("Gleitkommaüberlauf.")}));
    EXPECT_EQ(w.Session().Reference().Count(), 0);
    EXPECT_TRUE(w.CheckBoxRef->isChecked());
}

TEST(Reference, NegativeWeightsRaiseTheAxisErrorAndLeaveTheOverlayOut)
{
    ReferenceFixture f;
    fm::TFormMain& w = f.Window();
    for (QLineEdit* e : {w.EditR, w.EditG, w.EditB})
        e->setText("-1");
    QTest::keyClick(w.EditR, Qt::Key_Return);
    const QString axisError = QString::fromUtf8("Der Maximalwert einer Achse muss >= Minimum sein.");
    EXPECT_EQ(f.errors->messages, QStringList({axisError}));
    // The new points stay, the axis keeps its old maximum, the view shows the clean picture.
    EXPECT_LT(w.Session().Result().curves.All.YValue(0), 0);
    EXPECT_NEAR(w.Chart1->LeftMaximum(), 120 * 1.05, 1e-3);
    const fm::Bitmap32& display = w.Image322->Bitmap();
    const fm::Bitmap32& source = w.Session().Source();
    ASSERT_EQ(display.Width(), source.Width());
    EXPECT_TRUE(
        std::equal(display.Bits(), display.Bits() + display.Width() * display.Height(), source.Bits()));
    // The error recurs at every update, also during a drag.
    QTest::mousePress(w.Image322, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(f.errors->messages.size(), 2);
    QTest::mouseRelease(w.Image322, Qt::LeftButton, {}, QPoint(20, 20));
    // A capture inside the error: the nested absolute update fails, the reference stays empty, the box clear.
    w.CheckBoxRef->setChecked(true);
    f.errors->messages.clear();
    w.ButtonRef->click();
    EXPECT_EQ(f.errors->messages, QStringList({axisError}));
    EXPECT_EQ(w.Session().Reference().Count(), 0);
    EXPECT_FALSE(w.CheckBoxRef->isChecked());
}

// The captured reference is kept in its own section: the next start divides by the same curve and says so,
// and a configuration file carries it both ways. A window that never captured one writes no such section.
TEST(Reference, TheCapturedReferenceComesBackAtTheNextStartAndWithAConfiguration)
{
    ReferenceFixture f;
    fm::TFormMain& w = f.Window();
    w.close();
    EXPECT_FALSE(ReadAll(f.SettingsPath()).contains("[Referenz]"));
    f.Restart();

    fm::TFormMain& first = f.Window();
    const QString pattern = f.WritePicture("muster.png", PatternPicture(600, 300));
    f.Open(pattern);
    first.ButtonRef->click();
    const fm::Series captured = first.Session().Reference();
    ASSERT_EQ(captured.Count(), 414);
    first.CheckBoxRef->click();
    f.Restart();

    fm::TFormMain& again = f.Window();
    EXPECT_TRUE(ReadAll(f.SettingsPath()).contains("[Referenz]\r\nBild=" + pattern.toUtf8() + "\r\n"));
    ASSERT_EQ(again.Session().Reference().Count(), captured.Count());
    for (int i = 0; i < captured.Count(); ++i) {
        ASSERT_EQ(again.Session().Reference().XValue(i), captured.XValue(i)) << i;
        ASSERT_EQ(again.Session().Reference().YValue(i), captured.YValue(i)) << i;
    }
    EXPECT_TRUE(again.CheckBoxRef->isChecked());
    expectAllNear(again.Session().Result().curves.All, 100);
    EXPECT_EQ(again.Chart1->Notice(), "Referenz wiederhergestellt: muster");

    const QString config = f.dir.filePath("setup.ini");
    f.dialogs->answers << config;
    again.ButtonSaveConfig->click();
    EXPECT_TRUE(ReadAll(config).contains("[Referenz]"));
    f.Open(f.WritePicture("weiss.png", UniformPicture(600, 300, Qt::white)));
    again.ButtonRef->click();
    f.dialogs->answers << config;
    again.ButtonLoadConfig->click();
    EXPECT_EQ(again.Session().Reference().YValue(7), captured.YValue(7));
    EXPECT_EQ(again.Chart1->Notice(), "Referenz wiederhergestellt: muster");

    f.WriteFile("kaputt.ini", "[Referenz]\r\nPunkte=2\r\nPunkt1=400,1\r\n");
    f.dialogs->answers << f.dir.filePath("kaputt.ini");
    again.ButtonLoadConfig->click();
    EXPECT_EQ(again.Session().Reference().YValue(7), captured.YValue(7)) << "the reference in use stays";
    EXPECT_TRUE(again.Chart1->Notice().startsWith("Die gespeicherte Referenz ist nicht lesbar: Punkt2="))
        << again.Chart1->Notice().toStdString();
    EXPECT_TRUE(f.errors->messages.isEmpty()) << f.Shown();
}
