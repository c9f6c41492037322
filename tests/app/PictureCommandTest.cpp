#include "support/WindowFixture.h"

#include "app/SpectrumChart.h"
#include "app/TImage32View.h"
#include "app/TPictureHolder.h"
#include "app/TSourceHolder.h"

#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QToolButton>
#include <QUrl>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace fmtest;

TEST(PictureCommand, CancelChangesNothing)
{
    WindowFixture f;
    fm::TFormMain& w = f.Create();
    w.SpeedButton1->click();
    EXPECT_EQ(f.dialogs->dialogNames, QStringList({"OpenDialog1"}));
    EXPECT_EQ(w.LabelFileName->text(), "EditFileName");
    EXPECT_TRUE(w.Image322->Bitmap().Empty());
    EXPECT_EQ(w.Session().Result().curves.All.Count(), 0);

    f.Open(f.WritePicture("erste.png", UniformPicture(50, 40, Qt::red)));
    w.SpeedButton1->click();
    EXPECT_EQ(w.LabelFileName->text(), "erste");
    EXPECT_EQ(w.Image321->size(), QSize(50, 40));
}

TEST(PictureCommand, LoadShowsTheNameAndMeasuresThePicture)
{
    WindowFixture f;
    fm::TFormMain& w = f.Create();
    const QString path =
        f.WritePicture("spektrum.probe.jpg", UniformPicture(600, 300, QColor(0, 0, 255)), "PNG");
    f.Open(path);
    EXPECT_EQ(w.EditFileName->text(), path);
    EXPECT_EQ(w.LabelFileName->text(), "spektrum.probe");
    EXPECT_EQ(w.Image321->size(), QSize(600, 300));
    EXPECT_EQ(w.Image1->Picture().size(), QSize(600, 300));
    EXPECT_EQ(w.Session().Source().Pixel(3, 3), 0xFF0000FFu);
    ASSERT_EQ(w.Session().Result().curves.B.Count(), 414);
    EXPECT_EQ(w.Session().Result().curves.B.YValue(200), 255);
    EXPECT_EQ(w.Session().Result().curves.R.YValue(200), 0);
    EXPECT_EQ(w.Session().Result().curves.All.XValue(0), 400);
    EXPECT_EQ(w.Session().Result().curves.All.XValue(413), 800);
    EXPECT_EQ(w.Chart1->SeriesAll()->dataCount(), 414);
    EXPECT_TRUE(f.errors->messages.isEmpty());
}

TEST(PictureCommand, AFileWithoutPictureEmptiesTheViewSilently)
{
    WindowFixture f;
    fm::TFormMain& w = f.Create();
    f.Open(f.WritePicture("gut.png", UniformPicture(600, 300, Qt::white)));
    f.Open(f.WriteFile("bild.jpg", "Dies ist kein Bild."));
    EXPECT_TRUE(f.errors->messages.isEmpty());
    EXPECT_EQ(w.LabelFileName->text(), "bild");
    EXPECT_EQ(w.Image321->size(), QSize(0, 0));
    EXPECT_TRUE(w.Image1->Picture().isNull());
    EXPECT_TRUE(w.Image322->Bitmap().Empty());
    ASSERT_EQ(w.Session().Result().curves.All.Count(), 414);
    for (int i = 0; i < 414; ++i)
        ASSERT_EQ(w.Session().Result().curves.All.YValue(i), 0);
    EXPECT_EQ(w.Chart1->LeftMaximum(), 0);
}

TEST(PictureCommand, AnInvalidMetafileKeepsThePreviousPicture)
{
    WindowFixture f;
    fm::TFormMain& w = f.Create();
    f.Open(f.WritePicture("gut.png", UniformPicture(600, 300, Qt::green)));
    const std::vector<uint32_t> before(w.Image322->Bitmap().Bits(), w.Image322->Bitmap().Bits() + 600 * 300);
    f.Open(f.WritePicture("bild.emf", UniformPicture(20, 20, Qt::blue)));
    EXPECT_EQ(f.errors->messages, QStringList({"Metadatei ist ungültig."}));
    EXPECT_EQ(w.LabelFileName->text(), "bild");
    EXPECT_TRUE(w.EditFileName->text().endsWith("bild.emf"));
    EXPECT_EQ(w.Image321->size(), QSize(600, 300));
    EXPECT_TRUE(std::equal(before.begin(), before.end(), w.Image322->Bitmap().Bits()));
    EXPECT_EQ(w.Session().Result().curves.G.YValue(0), 255);
}

TEST(PictureCommand, ADroppedFileLoadsLikeThePictureCommand)
{
    WindowFixture f;
    fm::TFormMain& w = f.Create();
    const QString path = f.WritePicture("tropfen.png", UniformPicture(120, 80, Qt::gray));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(300, 100), Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(w.Image322, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(300, 100), Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(w.Image322, &drop);
    EXPECT_EQ(w.EditFileName->text(), path);
    EXPECT_EQ(w.LabelFileName->text(), "tropfen");
    EXPECT_EQ(w.Image321->size(), QSize(120, 80));
}

TEST(PictureView, ShowsSmallPicturesUnscaledAndShrinksLargeOnes)
{
    WindowFixture f;
    fm::TFormMain& w = f.Create(400, 300);
    f.Open(f.WritePicture("klein.png", UniformPicture(100, 50, QColor(10, 20, 30))));
    QImage shown = w.Image322->Render();
    EXPECT_EQ(shown.pixel(99, 49), qRgb(10, 20, 30));
    EXPECT_EQ(shown.pixel(100, 49), qRgb(255, 255, 255));
    EXPECT_EQ(shown.pixel(99, 50), qRgb(255, 255, 255));

    // 800 x 300 in 400 x 300: half size, 400 x 150, the rest white.
    f.Open(f.WritePicture("gross.png", UniformPicture(800, 300, QColor(10, 20, 30))));
    w.EditWidth->setText("0");
    w.EditXS->setText("-9");
    QTest::keyClick(w.EditWidth, Qt::Key_Return); // keeps the overlay away from the corners
    shown = w.Image322->Render();
    EXPECT_EQ(shown.pixel(399, 149), qRgb(10, 20, 30));
    EXPECT_EQ(shown.pixel(5, 152), qRgb(255, 255, 255));
}

// A smaller picture under a line drawn on a larger one: the curves fall to 0 where the line leaves it, and
// the chart says so; a line on the picture again takes the notice away.
TEST(PictureCommand, ALineBeyondASmallerPictureIsToldOverTheChart)
{
    WindowFixture f;
    fm::TFormMain& w = f.Create();
    f.Open(f.WritePicture("gross.png", UniformPicture(600, 300, Qt::white)));
    EXPECT_EQ(w.Chart1->Notice(), "");
    f.Open(f.WritePicture("klein.png", UniformPicture(300, 150, Qt::white)));
    EXPECT_EQ(w.Session().Result().curves.All.YValue(413), 0);
    EXPECT_EQ(w.Chart1->Notice(),
              "Die Messlinie reicht über das Bild (300 × 150 Pixel) hinaus: an 211 von 414 Stellen misst sie "
              "nichts");
    w.EditXE->setText("250");
    w.EditYE->setText("140");
    QTest::keyClick(w.EditXE, Qt::Key_Return);
    EXPECT_EQ(w.Chart1->Notice(), "");
    EXPECT_TRUE(f.errors->messages.isEmpty()) << f.Shown();
}
