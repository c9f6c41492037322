#include "support/ExtrasFixture.h"

#include "LightPhotoRenderer.h"
#include "app/ChromaticityDiagram.h"
#include "app/LightColorWindow.h"
#include "app/PhotometryMenu.h"
#include "app/RenderingBars.h"
#include "app/WindowExtras.h"
#include "export/OutputFiles.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

using namespace fmtest;

namespace {

fm::LightColorWindow& lightColorOf(fm::TFormMain& w)
{
    return *w.findChild<fm::WindowExtras*>()->LightColor();
}

// Illuminant A in the renderer's radiation constant (see the command line's test).
constexpr double kHalogenKelvin = 2848 * 1.4388 / 1.435;

QString writeBitmap(WindowFixture& f, const QString& name, const fm::Bitmap32& picture)
{
    const QString path = f.dir.filePath(name);
    fm::WriteBitmapPng(picture, path.toStdString());
    return path;
}

// The line of the rendered photos: along the spectrum's row, 380 to 780 nm, 15 pixels wide.
void setSpectrumLine(fm::TFormMain& w)
{
    const LightScene scene;
    w.EditXS->setText(QString::number(scene.firstColumn));
    w.EditYS->setText(QString::number(scene.row));
    w.EditXE->setText(QString::number(scene.lastColumn));
    w.EditYE->setText(QString::number(scene.row));
    w.EditLS->setText(QString::number(scene.firstWavelength));
    w.EditLE->setText(QString::number(scene.lastWavelength));
    w.EditWidth->setText(QStringLiteral("15"));
    QTest::keyClick(w.EditWidth, Qt::Key_Return);
}

} // namespace

// The lamp's submenu sets the session's reference spectrum and names it over the chart; a question that is
// cancelled or answered out of range leaves the lamp in use.
TEST(LightColor, LampMenuSetsTheReferenceSpectrumAndNamesIt)
{
    WindowFixture f;
    fm::TFormMain& w = f.Create();
    fm::PhotometryMenu& menu = fmtest::PhotometryOf(w);
    QStringList texts;
    for (QAction* action : menu.LampMenu()->actions())
        texts << action->text();
    EXPECT_EQ(texts, (QStringList{"Halogenlampe (Normlicht A)", "Schwarzer Strahler…", "Tageslicht…",
                                  "aus Datei…", "aus"}));
    EXPECT_TRUE(menu.LampOffAction()->isChecked());
    EXPECT_FALSE(menu.ActiveLabel()->isVisible());

    std::optional<double> answer;
    QStringList asked;
    menu.SetTemperatureQuestion([&](const QString& title, double, double, double) {
        asked << title;
        return answer;
    });
    const QString table = f.WriteFile("lampe.csv", "wavelength,power\n380,1\n780,2\n");
    struct Step {
        const char* title;
        QAction* action;
        std::optional<double> answer;
        QString fileAnswer;
        QString expectedText;
        QAction* checked;
        const char* error; // part of the message shown, or empty
    };
    const Step steps[] = {
        {"A", menu.LampAAction(), {}, {}, "Normlicht A", menu.LampAAction(), ""},
        {"black body",
         menu.LampPlanckAction(),
         3000,
         {},
         "Schwarzer Strahler 3000 K",
         menu.LampPlanckAction(),
         ""},
        {"cancelled",
         menu.LampDaylightAction(),
         std::nullopt,
         {},
         "Schwarzer Strahler 3000 K",
         menu.LampPlanckAction(),
         ""},
        {"daylight too warm",
         menu.LampDaylightAction(),
         3000,
         {},
         "Schwarzer Strahler 3000 K",
         menu.LampPlanckAction(),
         "gibt es nur von"},
        {"daylight", menu.LampDaylightAction(), 6500, {}, "Tageslicht 6500 K", menu.LampDaylightAction(), ""},
        {"file", menu.LampFileAction(), {}, table, "Lampe lampe.csv", menu.LampFileAction(), ""},
        {"off", menu.LampOffAction(), {}, {}, "", menu.LampOffAction(), ""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.title);
        f.errors->messages.clear();
        answer = step.answer;
        if (!step.fileAnswer.isEmpty())
            f.dialogs->answers << step.fileAnswer;
        step.action->trigger();
        EXPECT_EQ(menu.ActiveText(), step.expectedText);
        EXPECT_EQ(w.Session().GetReferenceSpectrum().has_value(), !step.expectedText.isEmpty());
        EXPECT_TRUE(step.checked->isChecked());
        if (*step.error)
            EXPECT_NE(f.Shown().find(step.error), std::string::npos) << f.Shown();
        else
            EXPECT_EQ(f.Shown(), "");
    }
    EXPECT_EQ(asked, (QStringList{"Schwarzer Strahler", "Tageslicht", "Tageslicht", "Tageslicht"}));

    menu.LinearAction()->trigger();
    menu.LampAAction()->trigger();
    EXPECT_EQ(menu.ActiveLabel()->text(), "linear · Normlicht A");
}

// The Lichtfarbe window shows the light of the chart's result and follows it: the halogen reference against
// itself is illuminant A, a warm white LED against it is the LED. Its figures and its diagram are saved
// through the file dialogs.
TEST(LightColor, WindowFollowsTheChartAndExports)
{
    WindowFixture f;
    fm::TFormMain& w = f.Create();
    const LightPhotoRenderer renderer;
    const QString halogen = writeBitmap(
        f, "halogen.png", renderer.Photo([](double nm) { return BlackBody(nm, kHalogenKelvin); }, 1));
    const QString led = writeBitmap(f, "led.png", renderer.Photo(WarmWhiteLed, 2));
    fm::PhotometryMenu& menu = fmtest::PhotometryOf(w);
    fm::LightColorWindow& window = lightColorOf(w);
    EXPECT_FALSE(window.isVisible());

    f.Open(halogen);
    setSpectrumLine(w);
    menu.LightColorAction()->trigger();
    ASSERT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isModal());
    EXPECT_FALSE(window.Metrics());
    EXPECT_NE(window.StatusText().indexOf("Kein Spektrum"), -1) << window.StatusText().toStdString();
    EXPECT_FALSE(window.Diagram()->Point());

    menu.LinearAction()->trigger();
    menu.LampAAction()->trigger();
    w.ButtonRef->click();
    w.CheckBoxRef->click();
    ASSERT_TRUE(window.Metrics()) << window.StatusText().toStdString();
    ASSERT_TRUE(window.Metrics()->temperature.kelvin);
    EXPECT_NEAR(*window.Metrics()->temperature.kelvin, 2856, 20); // over the range the camera sees
    EXPECT_NEAR(window.Metrics()->xy.x, 0.4476, 0.002);
    ASSERT_TRUE(window.Diagram()->Point());
    EXPECT_EQ(window.Diagram()->Point()->x, window.Metrics()->xy.x);
    EXPECT_TRUE(window.Bars()->Indices());

    f.Open(led);
    ASSERT_TRUE(window.Metrics());
    EXPECT_NEAR(*window.Metrics()->temperature.kelvin, 2705, 15);

    const QString csv = f.dir.filePath("licht.csv");
    f.dialogs->answers << csv;
    window.findChild<QPushButton*>("ButtonSaveLightValues")->click();
    const QByteArray values = ReadAll(csv);
    EXPECT_TRUE(values.startsWith("quantity,value\nx,0.45")) << values.toStdString();
    EXPECT_NE(values.indexOf("\nr14,"), -1);
    for (const char* name : {"diagramm.png", "diagramm.svg"}) {
        const QString path = f.dir.filePath(name);
        f.dialogs->answers << path;
        window.findChild<QPushButton*>("ButtonSaveLightDiagram")->click();
        const QByteArray bytes = ReadAll(path);
        if (QString(name).endsWith("png"))
            EXPECT_TRUE(bytes.startsWith("\x89PNG")) << name;
        else
            EXPECT_NE(bytes.indexOf("<svg"), -1) << name;
    }
    f.dialogs->answers << f.dir.filePath("diagramm.pdf");
    window.findChild<QPushButton*>("ButtonSaveLightDiagram")->click();
    EXPECT_NE(f.Shown().find("als .png oder .svg"), std::string::npos) << f.Shown();
    EXPECT_EQ(f.dialogs->dialogNames.count("SaveDialogLightDiagram"), 3);

    // The lamp off: no spectrum, and the window says so at the next result.
    menu.LampOffAction()->trigger();
    EXPECT_FALSE(window.Metrics());
}

// The lamp is kept in its own section and comes back at the next start; without a lamp the settings file has
// no such section.
TEST(LightColor, LampIsKeptInItsOwnSection)
{
    WindowFixture f;
    f.Create();
    f.Restart();
    EXPECT_EQ(ReadAll(f.SettingsPath()).indexOf("[Lichtmessung]"), -1);
    fmtest::PhotometryOf(f.Window()).SetReferenceLamp("planck:3200");
    f.Restart();
    fm::PhotometryMenu& menu = fmtest::PhotometryOf(f.Window());
    EXPECT_EQ(menu.ReferenceLampName(), "planck:3200");
    EXPECT_TRUE(f.Window().Session().GetReferenceSpectrum());
    EXPECT_EQ(menu.ActiveText(), "Schwarzer Strahler 3200 K");
    EXPECT_NE(ReadAll(f.SettingsPath()).indexOf("Referenzspektrum=planck:3200"), -1);
}
