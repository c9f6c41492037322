#include "support/WindowFixture.h"

#include "app/PeakLabels.h"
#include "app/SpectrumChart.h"
#include "app/WindowExtras.h"

#include <QAction>
#include <QLabel>

#include <gtest/gtest.h>

using namespace fmtest;

namespace {

fm::Peak peak(double wavelength, double height)
{
    fm::Peak p;
    p.Wavelength = wavelength;
    p.Height = height;
    return p;
}

} // namespace

// A label that would overlap the label of a higher peak is left out; apart, weak ones stay. Drawn wider, the
// chart has room for more.
TEST(PeakLabels, ALabelOverlappingAHigherOneIsLeftOut)
{
    fm::SpectrumChart chart;
    chart.resize(600, 250);
    chart.show();
    chart.xAxis->setRange(400, 700);
    chart.yAxis->setRange(0, 120);
    fm::PeakLabels labels(&chart);
    labels.Show({peak(500, 98), peak(500.6, 100), peak(501.5, 96), peak(600, 10), peak(650, 90)});
    chart.replot();
    ASSERT_EQ(labels.Count(), 5);
    const bool expected[] = {false, true, false, true, true};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(labels.Shown(i), expected[i]) << labels.Text(i).toStdString();

    chart.xAxis->setRange(499, 503);
    chart.replot();
    EXPECT_TRUE(labels.Shown(0));
    EXPECT_TRUE(labels.Shown(1));
}

// At the window's smallest size the lines of state in the chart's top corners stay clear of the legend.
TEST(PeakLabels, CornerNoticesKeepClearOfTheLegendInTheSmallestWindow)
{
    WindowFixture f;
    f.WriteFile("Farbmesser.ini", "[Kalibrierung]\r\nAktiv=1\r\nLinie=0,0,100,0\r\nPunkte=2\r\n"
                                  "Punkt1=10,0,500\r\nPunkt2=90,0,700\r\n");
    fm::TFormMain& w = f.Create();
    f.Open(f.WritePicture("p.png", UniformPicture(600, 300, Qt::gray)));
    w.findChild<QAction*>("ActionLinear")->trigger();
    w.findChild<QAction*>("ActionAbsorbance")->trigger();
    w.resize(w.minimumSize());
    w.Chart1->replot();
    int shown = 0;
    for (QLabel* label : w.Chart1->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!label->isVisible())
            continue;
        ++shown;
        EXPECT_FALSE(label->geometry().intersects(w.Chart1->legend->outerRect()))
            << label->text().toStdString() << " at " << label->x() << "," << label->y();
    }
    EXPECT_EQ(shown, 2);
}
