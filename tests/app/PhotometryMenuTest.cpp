#include "support/ExtrasFixture.h"

#include "app/ChartMenu.h"
#include "app/MainWindow.h"
#include "app/PhotometryMenu.h"
#include "app/SpectrumChart.h"
#include "app/WindowExtras.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>

using namespace fmtest;

namespace {

// The light of an 8-bit sRGB code on a 0-255 scale (IEC 61966-2-1).
double light(int code)
{
    const double v = code / 255.0;
    return 255 * (v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
}

QImage grey(int code, int width = 600, int height = 300)
{
    return UniformPicture(width, height, QColor(code, code, code));
}

double red(const fm::TFormMain& w)
{
    return w.Session().Result().curves.R.YValue(100);
}

} // namespace

TEST(PhotometryMenu, IsASubmenuOfTheChartMenuAndShowsNothingWhileOff)
{
    WindowFixture f;
    fm::TFormMain& w = f.Create();
    QMenu* chartMenu = w.findChild<fm::WindowExtras*>()->Menu()->Menu();
    fm::PhotometryMenu& menu = fmtest::PhotometryOf(w);
    EXPECT_TRUE(chartMenu->actions().contains(menu.Menu()->menuAction()));
    EXPECT_EQ(menu.Menu()->title(), "&Messung"); // Alt+M opens it from the menu bar
    QStringList texts;
    for (QAction* action : menu.Menu()->actions())
        if (!action->isSeparator())
            texts << action->text();
    EXPECT_EQ(texts, (QStringList{"Lineares Licht", "Dunkelbild laden…", "Dunkelbild entfernen",
                                  "Absorbanz anzeigen", "Mehrere Bilder mitteln…", "Mittelung beenden",
                                  "Lampe der Referenz", "Lichtfarbe…"}));
    EXPECT_FALSE(menu.ActiveLabel()->isVisible());
    EXPECT_FALSE(w.Chart1->yAxis2->visible());
}

TEST(PhotometryMenu, LinearLightAndDarkPictureChangeTheCurvesAndTheLine)
{
    WindowFixture f;
    fm::TFormMain& w = f.Create();
    f.Open(f.WritePicture("probe.png", grey(120)));
    SetHorizontalLine(w, 50);
    fm::PhotometryMenu& menu = fmtest::PhotometryOf(w);
    EXPECT_EQ(red(w), 120);

    menu.LinearAction()->trigger();
    EXPECT_NEAR(red(w), light(120), 1e-3);
    EXPECT_EQ(menu.ActiveText(), "linear");
    EXPECT_TRUE(menu.ActiveLabel()->isVisible());

    // A dark picture of another size is refused and changes nothing.
    f.dialogs->answers << f.WritePicture("small.png", grey(30, 600, 299));
    menu.LoadDarkAction()->trigger();
    EXPECT_NE(f.Shown().find("Das Dunkelbild ist 600 × 299 Pixel groß"), std::string::npos) << f.Shown();
    EXPECT_FALSE(w.Session().DarkPicture());

    f.dialogs->answers << f.WritePicture("dunkel.png", grey(30));
    menu.LoadDarkAction()->trigger();
    EXPECT_NEAR(red(w), light(120) - light(30), 1e-3);
    EXPECT_EQ(menu.ActiveLabel()->text(), "linear · Dunkelbild");

    menu.RemoveDarkAction()->trigger();
    menu.LinearAction()->trigger();
    EXPECT_EQ(red(w), 120);
    EXPECT_FALSE(menu.ActiveLabel()->isVisible());
}

// A dark picture brighter than the picture puts every curve below 0: the axis fitted to every curve then
// starts empty, as the weighted curve's axis does, and nothing complains on the way.
TEST(PhotometryMenu, AxisFittedToEveryCurveStaysQuietBelowADarkPicture)
{
    WindowFixture f;
    fm::TFormMain& w = f.Create();
    f.Open(f.WritePicture("probe.png", grey(40)));
    SetHorizontalLine(w, 50);
    w.findChild<fm::WindowExtras*>()->Menu()->FitAxisAction()->trigger();
    ASSERT_TRUE(w.Chart1->FitAxisToAllCurves());
    f.dialogs->answers << f.WritePicture("dunkel.png", grey(90));
    fmtest::PhotometryOf(w).LoadDarkAction()->trigger();
    ASSERT_TRUE(w.Session().DarkPicture());
    EXPECT_LT(red(w), 0);
    SetHorizontalLine(w, 60);
    EXPECT_EQ(f.Shown(), "");
    EXPECT_EQ(w.Chart1->yAxis->range().upper, 1); // the empty axis
}

// A new picture of another size cannot take the dark picture: it is switched off with a word over the chart,
// and the new picture is measured without it instead of leaving an empty chart behind an error.
TEST(PhotometryMenu, ADarkPictureThatNoLongerFitsIsSwitchedOffWithANotice)
{
    WindowFixture f;
    fm::TFormMain& w = f.Create();
    f.Open(f.WritePicture("probe.png", grey(120)));
    fm::PhotometryMenu& menu = fmtest::PhotometryOf(w);
    f.dialogs->answers << f.WritePicture("dunkel.png", grey(30));
    menu.LoadDarkAction()->trigger();
    ASSERT_TRUE(w.Session().DarkPicture());

    f.Open(f.WritePicture("klein.png", grey(120, 500, 300)));
    EXPECT_EQ(f.Shown(), "");
    EXPECT_FALSE(w.Session().DarkPicture());
    EXPECT_TRUE(menu.ActiveLabel()->isVisible());
    EXPECT_EQ(menu.ActiveLabel()->text(),
              "Dunkelbild ausgeschaltet: es ist 600 × 300 Pixel groß, das Bild 500 × 300");
    EXPECT_GT(w.Session().Result().curves.R.Count(), 0);
    EXPECT_EQ(red(w), 120);

    menu.LinearAction()->trigger();
    EXPECT_EQ(menu.ActiveLabel()->text(), "linear");
}

TEST(PhotometryMenu, AbsorbanceHasItsOwnAxisInRelativeMode)
{
    WindowFixture f;
    fm::TFormMain& w = f.Create();
    f.Open(f.WritePicture("lampe.png", grey(200)));
    SetHorizontalLine(w, 50);
    fm::PhotometryMenu& menu = fmtest::PhotometryOf(w);
    menu.AbsorbanceAction()->trigger();
    w.ButtonRef->click();
    f.Open(f.WritePicture("filter.png", grey(100)));
    w.CheckBoxRef->setChecked(true);

    const fm::MeasureResult& result = w.Session().Result();
    ASSERT_EQ(result.absorbance.size(), static_cast<size_t>(result.curves.All.Count()));
    ASSERT_TRUE(result.absorbance[100]);
    EXPECT_NEAR(*result.absorbance[100], -std::log10(100.0 / 200.0), 1e-6);
    EXPECT_TRUE(w.Chart1->yAxis2->visible());
    EXPECT_EQ(w.Chart1->SeriesAbsorbance()->dataCount(), result.curves.All.Count());

    menu.AbsorbanceAction()->trigger();
    EXPECT_TRUE(w.Session().Result().absorbance.empty());
    EXPECT_FALSE(w.Chart1->yAxis2->visible());
    EXPECT_TRUE(f.errors->messages.isEmpty()) << f.Shown();
}

// The absorbance curve is named in the legend like the other curves, and its axis "Absorbanz" is there only
// while the curve has a point to draw: a reference without light, or a sample without light, leaves none.
TEST(PhotometryMenu, AbsorbanceIsInTheLegendAndItsAxisOnlyWhileItsCurveIsDrawn)
{
    const struct {
        int reference;
        int sample;
        bool drawn;
    } cases[] = {{200, 100, true}, {0, 100, false}, {200, 0, false}};
    for (const auto& c : cases) {
        const std::string name = std::to_string(c.reference) + " / " + std::to_string(c.sample);
        WindowFixture f;
        fm::TFormMain& w = f.Create();
        f.Open(f.WritePicture("lampe.png", grey(c.reference)));
        SetHorizontalLine(w, 50);
        fmtest::PhotometryOf(w).AbsorbanceAction()->trigger();
        w.ButtonRef->click();
        f.Open(f.WritePicture("filter.png", grey(c.sample)));
        w.CheckBoxRef->setChecked(true);
        ASSERT_FALSE(w.Session().Result().absorbance.empty()) << name;

        fm::SpectrumChart& chart = *w.Chart1;
        EXPECT_EQ(chart.yAxis2->visible(), c.drawn) << name;
        EXPECT_EQ(chart.legend->hasItemWithPlottable(chart.SeriesAbsorbance()), c.drawn) << name;
        EXPECT_TRUE(chart.legend->hasItemWithPlottable(chart.SeriesAll())) << name;

        fmtest::PhotometryOf(w).AbsorbanceAction()->trigger();
        EXPECT_FALSE(chart.yAxis2->visible()) << name;
        EXPECT_FALSE(chart.legend->hasItemWithPlottable(chart.SeriesAbsorbance())) << name;
    }
}

TEST(PhotometryMenu, AveragesFurtherPhotosUntilANewPicture)
{
    WindowFixture f;
    fm::TFormMain& w = f.Create();
    f.Open(f.WritePicture("a.png", grey(100)));
    SetHorizontalLine(w, 50);
    fm::PhotometryMenu& menu = fmtest::PhotometryOf(w);
    f.dialogs->answers << f.WritePicture("b.png", grey(140));
    menu.AverageAction()->trigger();
    EXPECT_EQ(red(w), 120);
    EXPECT_EQ(menu.ActiveText(), "2 Bilder gemittelt");

    f.Open(f.WritePicture("c.png", grey(90)));
    EXPECT_EQ(red(w), 90);
    EXPECT_EQ(menu.ActiveText(), "");
    EXPECT_TRUE(f.errors->messages.isEmpty()) << f.Shown();
}

TEST(PhotometryMenu, InputProblemsAreWarnings)
{
    WindowFixture f;
    fm::TFormMain& w = f.Create();
    fm::PhotometryMenu& menu = fmtest::PhotometryOf(w);
    menu.AverageAction()->trigger();
    ASSERT_EQ(f.errors->messages.size(), 1) << f.Shown();
    EXPECT_TRUE(f.errors->messages.first().startsWith(QStringLiteral("Zuerst ein Bild laden"))) << f.Shown();
    EXPECT_EQ(f.errors->warnings, f.errors->messages);

    // A lamp's spectrum file that holds no spectrum.
    f.dialogs->answers << f.WriteFile("lampe.csv", "Wellenlänge,Leistung\nviel,wenig\n");
    menu.LampFileAction()->trigger();
    ASSERT_EQ(f.errors->messages.size(), 2) << f.Shown();
    EXPECT_NE(f.Shown().find("lampe.csv"), std::string::npos) << f.Shown();
    EXPECT_EQ(f.errors->warnings, f.errors->messages);
}

TEST(PhotometryMenu, OptionsAreStoredInTheirOwnSectionAndAMissingDarkPictureIsToldOnce)
{
    WindowFixture f;
    fm::TFormMain& w = f.Create();
    const QString dark = f.WritePicture("dunkel.png", grey(30));
    fm::PhotometryMenu& menu = fmtest::PhotometryOf(w);
    menu.LinearAction()->trigger();
    f.dialogs->answers << dark;
    menu.LoadDarkAction()->trigger();
    menu.AbsorbanceAction()->trigger();
    f.Restart();
    EXPECT_TRUE(ReadAll(f.SettingsPath()).contains("[Photometrie]"));
    EXPECT_TRUE(f.Window().Session().LinearLight());
    EXPECT_TRUE(f.Window().Session().DarkPicture());
    EXPECT_TRUE(f.Window().Session().Absorbance());
    EXPECT_EQ(fmtest::PhotometryOf(f.Window()).ActiveText(), "linear · Dunkelbild · Absorbanz");
    EXPECT_TRUE(f.errors->messages.isEmpty()) << f.Shown();

    QFile::remove(dark);
    f.Restart();
    EXPECT_FALSE(f.Window().Session().DarkPicture());
    EXPECT_TRUE(f.Window().Session().LinearLight());
    ASSERT_EQ(f.errors->messages.size(), 1);
    EXPECT_EQ(f.errors->warnings, f.errors->messages);
    EXPECT_NE(f.Shown().find("dunkel.png"), std::string::npos) << f.Shown();
    f.Restart();
    EXPECT_EQ(f.errors->messages.size(), 1);

    // A configuration file carries the section as well.
    const QString config = f.dir.filePath("k.ini");
    f.dialogs->answers << config;
    f.Window().ButtonSaveConfig->click();
    EXPECT_TRUE(ReadAll(config).contains("LinearesLicht=1"));
    fmtest::PhotometryOf(f.Window()).LinearAction()->trigger();
    EXPECT_FALSE(f.Window().Session().LinearLight());
    f.dialogs->answers << config;
    f.Window().ButtonLoadConfig->click();
    EXPECT_TRUE(f.Window().Session().LinearLight());
}

TEST(PhotometryMenu, TheFrameShowsTheSameMenuBeforeHelp)
{
    WindowFixture f;
    fm::FormMainServices services;
    services.errorBox = f.errors;
    services.dialogs = f.dialogs;
    services.programFilePath = f.ProgramFilePath();
    services.configDirectory = f.dir.filePath("config");
    fm::MainWindow frame(services);
    QMenu* menu = fmtest::PhotometryOf(frame.Form()).Menu();
    frame.AddMenu(menu);
    QStringList titles;
    for (QAction* action : frame.menuBar()->actions())
        titles << action->text();
    EXPECT_EQ(titles, QStringList({"&Datei", "&Messung", "&Hilfe"}));
    EXPECT_EQ(frame.menuBar()->actions()[1], menu->menuAction());
}
