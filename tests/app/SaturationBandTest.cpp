#include "support/ExtrasFixture.h"

#include "app/SaturationBand.h"
#include "app/SpectrumChart.h"
#include "app/TImage32View.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace fmtest;

namespace {

using Ranges = std::vector<std::pair<double, double>>;

Ranges rangesOf(const fm::SpectrumChart& chart)
{
    Ranges ranges;
    for (const fm::WavelengthRange& r : chart.SaturatedRanges())
        ranges.emplace_back(r.from, r.to);
    return ranges;
}

// Rows of the plot area at the wavelength's column that show the band's colour.
int bandRows(fm::SpectrumChart& chart, const QImage& image, double wavelength)
{
    const int x = static_cast<int>(std::lround(chart.xAxis->coordToPixel(wavelength)));
    const QRect area = chart.axisRect()->rect();
    int rows = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        if (image.pixelColor(x, y) == fm::SaturationBand::Color())
            ++rows;
    return rows;
}

TEST(SaturationBand, MarksTheClippedStretchBehindTheCurves)
{
    WindowFixture f;
    fm::TFormMain& w = f.Create();
    f.Open(f.WritePicture("p.png", ClippedPicture()));
    SetHorizontalLine(w, 50);
    fm::SpectrumChart& chart = *w.Chart1;
    // Positions 200 to 258 (600 to 658 nm), reaching halfway to their neighbours.
    EXPECT_EQ(rangesOf(chart), (Ranges{{599.5, 658.5}}));
    ASSERT_EQ(w.Session().Result().saturation.size(), 401u);
    EXPECT_EQ(w.Session().Result().saturation[230], fm::SaturatedRed);
    EXPECT_EQ(w.Session().Result().saturation[259], 0);

    const QImage image = chart.toPixmap().toImage();
    const int height = chart.axisRect()->rect().height();
    // The band fills its columns but for grid lines and the curves drawn over it.
    EXPECT_GT(bandRows(chart, image, 633), height * 3 / 4);
    EXPECT_EQ(bandRows(chart, image, 550), 0);
    EXPECT_EQ(bandRows(chart, image, 700), 0);

    // The marks follow the mode: relative mode measures the same samples.
    w.ButtonRef->click();
    w.CheckBoxRef->setChecked(true);
    EXPECT_EQ(rangesOf(chart), (Ranges{{599.5, 658.5}}));
    w.CheckBoxRef->setChecked(false);

    // A line clear of the clipped columns: the marks go with the old profile.
    w.EditXS->setText("300");
    QTest::keyClick(w.EditXS, Qt::Key_Return);
    EXPECT_TRUE(rangesOf(chart).empty());
    EXPECT_EQ(bandRows(chart, chart.toPixmap().toImage(), 700), 0);
    EXPECT_TRUE(f.errors->messages.isEmpty());
}

TEST(SaturationBand, DragsLeaveTheMarksOfTheShownProfile)
{
    WindowFixture f;
    fm::TFormMain& w = f.Create(692, 414);
    f.Open(f.WritePicture("p.png", ClippedPicture()));
    SetHorizontalLine(w, 50);
    const Ranges before = rangesOf(*w.Chart1);
    ASSERT_FALSE(before.empty());
    // Pressing and moving redraw the overlay only; the chart keeps its profile and its marks.
    QTest::mousePress(w.Image322, Qt::LeftButton, {}, QPoint(350, 50));
    QTest::mouseMove(w.Image322, QPoint(360, 60));
    EXPECT_EQ(rangesOf(*w.Chart1), before);
    // The release measures the new line from x 360, clear of the clipped columns.
    QTest::mouseRelease(w.Image322, Qt::LeftButton, {}, QPoint(360, 60));
    EXPECT_TRUE(rangesOf(*w.Chart1).empty());
}

} // namespace
