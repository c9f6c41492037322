#include "support/WindowFixture.h"

#include "LampPhotoRenderer.h"
#include "app/CalibrationControl.h"
#include "app/CalibrationDialog.h"
#include "app/ChartMenu.h"
#include "app/GermanFixed.h"
#include "app/LineMarks.h"
#include "app/PeakLabels.h"
#include "app/PictureReadout.h"
#include "app/SpectrumChart.h"
#include "app/TImage32View.h"
#include "app/WindowExtras.h"
#include "measure/profile/SampledPosition.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <cmath>

using namespace fmtest;

namespace {

fm::CalibrationControl& calibrationOf(fm::TFormMain& w)
{
    return *w.findChild<fm::WindowExtras*>()->Calibration();
}

QImage toImage(const fm::Bitmap32& bitmap)
{
    QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            image.setPixel(x, y, bitmap.Pixel(x, y) | 0xFF000000u);
    return image;
}

// A fluorescent lamp behind a grating and a lens: the truth every calibrated wavelength is checked against.
struct LampPhoto {
    LampPhotoRenderer renderer{[] {
        SpectrographSetup optics;
        optics.LastWavelength = 780;
        return optics;
    }()};
    QString path;
};

// The photo opened with the line along its band from about 380 to 770 nm; the end fields a rough guess,
// 10 nm off.
void openLamp(WindowFixture& f, LampPhoto& photo)
{
    CameraSetup camera;
    camera.Seed = 3;
    photo.path = f.WritePicture("lampe.png", toImage(photo.renderer.Render(FluorescentLamp(), camera)));
    double x0, y0, x1, y1;
    photo.renderer.PointOf(380, x0, y0);
    photo.renderer.PointOf(770, x1, y1);
    fm::TFormMain& w = f.Window();
    w.EditXS->setText(QString::number(std::lround(x0)));
    w.EditYS->setText(QString::number(std::lround(y0)));
    w.EditXE->setText(QString::number(std::lround(x1)));
    w.EditYE->setText(QString::number(std::lround(y1)));
    w.EditLS->setText("390");
    w.EditLE->setText("760");
    w.EditWidth->setText("25");
    // A settings file without the form's section leaves the weights empty.
    w.EditR->setText("0.3");
    w.EditG->setText("0.5");
    w.EditB->setText("0.2");
    f.Open(photo.path);
}

// Most any calibrated wavelength of the chart misses the light at its step's picture point, over the lines'
// span.
double worstError(fm::TFormMain& w, const LampPhoto& photo, double from, double to)
{
    const fm::TMeasureParams params = fm::ReadMeasureParams(w.Fields().MeasureTexts());
    const fm::Series& all = w.Session().Result().curves.All;
    double worst = 0;
    for (int i = 0; i < all.Count(); ++i) {
        const fm::PicturePoint point = fm::SampledWholeStepPoint(params, i);
        const double truth = photo.renderer.WavelengthAt(point.X, point.Y);
        if (truth >= from && truth <= to)
            worst = std::max(worst, std::fabs(all.XValue(i) - truth));
    }
    return worst;
}

// As the button takes it: an error goes to the window's error box.
void takePoint(fm::CalibrationDialog& dialog)
{
    dialog.findChild<QPushButton*>(QStringLiteral("ButtonTakePoint"))->click();
}

} // namespace

// Ctrl+K's dialog calibrates a fluorescent lamp automatically; chart, ticks, readout, end fields, the line
// over the chart, the peak labels and the settings follow; switched off, the end fields are the scale again.
TEST(Calibration, AutomaticCalibrationOfALampReachesEveryWavelength)
{
    WindowFixture f;
    fm::TFormMain& w = f.Create();
    LampPhoto photo;
    openLamp(f, photo);
    const fm::Series plain = w.Session().Result().curves.All;
    EXPECT_GT(worstError(w, photo, 404, 612), 2.0); // the rough end fields

    fm::CalibrationControl& control = calibrationOf(w);
    QApplication::setActiveWindow(&w);
    QTest::keyClick(w.Chart1, Qt::Key_K, Qt::ControlModifier);
    fm::CalibrationDialog* dialog = control.Dialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_GE(dialog->Peaks().size(), 5u);
    dialog->LampBox()->setCurrentIndex(dialog->LampBox()->findData(QStringLiteral("cfl")));
    dialog->AutoCalibrate();
    ASSERT_TRUE(dialog->Fit()) << dialog->FitText().toStdString();
    EXPECT_TRUE(dialog->FitText().startsWith("physikalisches Modell aus "))
        << dialog->FitText().toStdString();
    EXPECT_EQ(dialog->ModelBox()->currentText(), "automatisch");
    EXPECT_EQ(dialog->PointTable()->rowCount(), static_cast<int>(dialog->Points().size()));
    // The chart marks where the fit puts the lamp's lines; every line taken as a point sits on its peak.
    ASSERT_GE(control.Marks().Count(), static_cast<int>(dialog->Points().size()));
    for (const fm::CalibrationPoint& point : dialog->Points()) {
        bool marked = false;
        for (int i = 0; i < control.Marks().Count(); ++i)
            if (control.Marks().Text(i).endsWith(fm::GermanFixed(point.Wavelength, 1)))
                marked = control.Marks().Found(i);
        EXPECT_TRUE(marked) << point.Wavelength;
    }
    dialog->Apply();
    // On the calibrated chart each mark stands at its own wavelength.
    for (const fm::PredictedLine& line : dialog->PredictedLampLines())
        EXPECT_NEAR(line.ShownWavelength, line.Line.Wavelength, 0.05) << line.Line.Wavelength;
    dialog->close();
    EXPECT_EQ(control.Marks().Count(), 0);

    EXPECT_LT(worstError(w, photo, 404, 612), 0.3);
    EXPECT_TRUE(control.StatusText().startsWith("kalibriert: ")) << control.StatusText().toStdString();
    EXPECT_TRUE(control.StatusLabel()->isVisible());
    EXPECT_FALSE(w.EditLS->isEnabled());
    EXPECT_FALSE(w.EditLE->isEnabled());
    EXPECT_EQ(w.EditLS->text(), "390");
    const fm::TMeasureParams params = fm::ReadMeasureParams(w.Fields().MeasureTexts());
    const auto ticks = w.Session().Ticks(params);
    ASSERT_TRUE(ticks);
    ASSERT_EQ(ticks->size(), 4u);
    for (size_t i = 0; i < ticks->size(); ++i) {
        const double x = params.XS + (*ticks)[i] * (params.XE - params.XS);
        const double y = params.YS + (*ticks)[i] * (params.YE - params.YS);
        EXPECT_NEAR(photo.renderer.WavelengthAt(x, y), fm::kMarkWavelengths[i], i < 3 ? 0.3 : 1.5) << i;
    }

    control.LabelsAction()->trigger();
    ASSERT_GT(control.Labels().Count(), 0);
    bool mercury = false;
    for (int i = 0; i < control.Labels().Count(); ++i)
        mercury = mercury || control.Labels().Text(i) == "546,1" || control.Labels().Text(i) == "435,8";
    EXPECT_TRUE(mercury);

    // Stored in its own section with its model; the next start has the same scale again.
    const fm::Calibration applied = *w.Session().ActiveCalibration();
    f.Restart();
    EXPECT_TRUE(ReadAll(f.SettingsPath()).contains("[Kalibrierung]"));
    EXPECT_TRUE(ReadAll(f.SettingsPath()).contains("Modell=automatisch"));
    fm::TFormMain& again = f.Window();
    ASSERT_TRUE(again.Session().ActiveCalibration());
    const fm::Calibration& restored = *again.Session().ActiveCalibration();
    EXPECT_EQ(restored.Model, applied.Model);
    EXPECT_EQ(restored.Chosen, applied.Chosen);
    EXPECT_EQ(restored.Coefficients, applied.Coefficients);
    for (const fm::CalibrationPoint& point : applied.Points)
        EXPECT_EQ(fm::CalibratedWavelength(restored, point.X + 50, point.Y),
                  fm::CalibratedWavelength(applied, point.X + 50, point.Y));
    EXPECT_TRUE(calibrationOf(again).LabelsAction()->isChecked());
    EXPECT_FALSE(again.EditLE->isEnabled());
    EXPECT_LT(worstError(again, photo, 404, 612), 0.3);

    EXPECT_TRUE(again.EditLE->toolTip().contains("Kalibrierung"));
    calibrationOf(again).SwitchOffAction()->trigger();
    EXPECT_FALSE(again.Session().ActiveCalibration());
    EXPECT_TRUE(again.EditLE->isEnabled());
    EXPECT_EQ(again.EditLE->toolTip(), "Wellenlänge am Endpunkt in nm. Enter rechnet neu.");
    EXPECT_FALSE(calibrationOf(again).StatusLabel()->isVisible());
    ASSERT_EQ(again.Session().Result().curves.All.Count(), plain.Count());
    for (int i = 0; i < plain.Count(); ++i)
        ASSERT_EQ(again.Session().Result().curves.All.XValue(i), plain.XValue(i)) << i;
    EXPECT_TRUE(f.errors->messages.isEmpty()) << f.Shown();
}

// Points taken by hand: a click on the chart picks the nearest peak, a wavelength typed or picked from the
// lamp's lines; too few points, a wavelength that is no number and no peak chosen are told.
TEST(Calibration, PointsByHandFromTheChartAndTheLineList)
{
    WindowFixture f;
    fm::TFormMain& w = f.Create();
    LampPhoto photo;
    openLamp(f, photo);
    fm::CalibrationControl& control = calibrationOf(w);
    control.DialogAction()->trigger();
    fm::CalibrationDialog& dialog = *control.Dialog();

    takePoint(dialog);
    EXPECT_NE(f.Shown().find("Spitze wählen"), std::string::npos) << f.Shown();
    f.errors->messages.clear();

    // Where the rough scale puts each mercury line, a click on the chart; the line picked from the list.
    const std::vector<double> lines = {404.656, 435.833, 546.074, 611.6};
    for (const double line : lines) {
        double x, y;
        photo.renderer.PointOf(line, x, y);
        const fm::TMeasureParams params = fm::ReadMeasureParams(w.Fields().MeasureTexts());
        const double t =
            ((x - params.XS) * (params.XE - params.XS) + (y - params.YS) * (params.YE - params.YS)) /
            ((params.XE - params.XS) * (params.XE - params.XS) +
             (params.YE - params.YS) * (params.YE - params.YS));
        const double roughNm = params.LS + t * (params.LE - params.LS);
        const int pixel = static_cast<int>(std::lround(w.Chart1->xAxis->coordToPixel(roughNm)));
        QTest::mouseClick(w.Chart1, Qt::LeftButton, {}, QPoint(pixel, w.Chart1->height() / 2));
        const int row = dialog.PeakTable()->currentRow();
        ASSERT_GE(row, 0);
        EXPECT_NEAR(dialog.Peaks()[static_cast<size_t>(row)].Wavelength, roughNm, 2.5) << line;
        // Once two points are fitted, the mercury line where they put the peak is offered; before, a line
        // only as close as the rough scale puts it, and nothing where that misses. Europium's is typed.
        if (line == 546.074) {
            EXPECT_EQ(dialog.WavelengthBox()->currentData().toDouble(), line);
            EXPECT_EQ(dialog.WavelengthBox()->currentText(), "546,074 nm Hg");
        } else if (line == 611.6) {
            dialog.WavelengthBox()->setEditText("611,6 nm");
        } else {
            if (std::fabs(roughNm - line) > 4) {
                EXPECT_EQ(dialog.WavelengthBox()->currentText(), "") << line;
            }
            dialog.WavelengthBox()->setCurrentIndex(dialog.WavelengthBox()->findData(line));
        }
        takePoint(dialog);
        if (line == lines.front()) {
            EXPECT_NE(dialog.FitText().toStdString().find("mindestens zwei"), std::string::npos);
        }
    }
    ASSERT_TRUE(dialog.Fit()) << dialog.FitText().toStdString();
    EXPECT_EQ(dialog.Fit()->Model, fm::CalibrationModel::Physical);
    EXPECT_TRUE(dialog.FitText().startsWith("physikalisches Modell aus 4 Punkten, RMS "))
        << dialog.FitText().toStdString();
    // Each model the box offers fits the same points again; the cubic through four points misses none.
    const std::vector<QString> offered = {"automatisch", "physikalisch (Gitter und Objektiv)",
                                          "Polynom Grad 1", "Polynom Grad 2", "Polynom Grad 3"};
    ASSERT_EQ(dialog.ModelBox()->count(), static_cast<int>(offered.size()));
    for (int i = 0; i < dialog.ModelBox()->count(); ++i)
        EXPECT_EQ(dialog.ModelBox()->itemText(i), offered[static_cast<size_t>(i)]);
    dialog.ModelBox()->setCurrentIndex(2);
    EXPECT_TRUE(dialog.FitText().startsWith("Grad 1 aus 4 Punkten, RMS ")) << dialog.FitText().toStdString();
    dialog.ModelBox()->setCurrentIndex(4);
    ASSERT_TRUE(dialog.Fit());
    EXPECT_EQ(dialog.Fit()->Degree(), 3);
    EXPECT_TRUE(dialog.FitText().startsWith("Grad 3 aus 4 Punkten, RMS 0,000 nm"))
        << dialog.FitText().toStdString();
    dialog.ModelBox()->setCurrentIndex(1);
    ASSERT_TRUE(dialog.Fit());
    EXPECT_EQ(dialog.Fit()->Model, fm::CalibrationModel::Physical);
    EXPECT_EQ(dialog.Fit()->Chosen, fm::ModelChoice{fm::CalibrationModel::Physical});
    EXPECT_EQ(dialog.PointTable()->item(0, 3)->text().left(1) == "+" ||
                  dialog.PointTable()->item(0, 3)->text().left(1) == "-",
              true);
    dialog.Apply();
    EXPECT_LT(worstError(w, photo, 404, 612), 0.3);
    EXPECT_TRUE(control.StatusText().startsWith("kalibriert: 4 Linien, RMS "))
        << control.StatusText().toStdString();

    dialog.PeakTable()->selectRow(0);
    dialog.WavelengthBox()->setEditText("grün");
    takePoint(dialog);
    EXPECT_NE(f.Shown().find("keine Zahl"), std::string::npos) << f.Shown();
    dialog.PointTable()->selectRow(0);
    dialog.RemovePoint();
    EXPECT_EQ(dialog.Points().size(), 3u);
}

// A calibration section edited into something unreadable is told once, and the calibration stays off; a
// configuration file carries the calibration both ways.
TEST(Calibration, UnreadableSectionIsToldAndAConfigurationCarriesIt)
{
    WindowFixture f;
    f.WriteFile("Farbmesser.ini",
                "[Kalibrierung]\r\nAktiv=1\r\nLinie=0,0,100,0\r\nPunkte=2\r\nPunkt1=10,0,500\r\n");
    fm::TFormMain& w = f.Create();
    EXPECT_FALSE(w.Session().ActiveCalibration());
    ASSERT_EQ(f.errors->messages.size(), 1);
    EXPECT_NE(f.Shown().find("Punkt2="), std::string::npos) << f.Shown();
    EXPECT_EQ(f.errors->warnings, f.errors->messages);

    LampPhoto photo;
    openLamp(f, photo);
    calibrationOf(w).OpenDialog();
    fm::CalibrationDialog& dialog = *calibrationOf(w).Dialog();
    dialog.LampBox()->setCurrentIndex(dialog.LampBox()->findData(QStringLiteral("cfl")));
    dialog.AutoCalibrate();
    dialog.Apply();
    ASSERT_TRUE(w.Session().ActiveCalibration());
    const QString config = f.dir.filePath("k.ini");
    f.dialogs->answers << config;
    w.ButtonSaveConfig->click();
    EXPECT_TRUE(ReadAll(config).contains("[Kalibrierung]"));
    calibrationOf(w).SwitchOffAction()->trigger();
    EXPECT_FALSE(w.Session().ActiveCalibration());
    f.dialogs->answers << config;
    w.ButtonLoadConfig->click();
    EXPECT_TRUE(w.Session().ActiveCalibration());
    EXPECT_EQ(f.errors->messages.size(), 1) << f.Shown();
}

// The dialog as a user works it: "Automatisch" again while a calibration is active and with end fields far
// off, the peak list following the fields, Enter takes a point, the remove buttons only when they can act,
// Tab leaves the lists in one step.
TEST(Calibration, TheDialogWorksWithAnActiveCalibrationAndTheKeyboard)
{
    WindowFixture f;
    fm::TFormMain& w = f.Create();
    LampPhoto photo;
    openLamp(f, photo);
    fm::CalibrationControl& control = calibrationOf(w);
    control.OpenDialog();
    fm::CalibrationDialog& dialog = *control.Dialog();
    dialog.LampBox()->setCurrentIndex(dialog.LampBox()->findData(QStringLiteral("cfl")));
    auto* automatic = dialog.findChild<QPushButton*>(QStringLiteral("ButtonAutomatic"));
    automatic->click();
    ASSERT_TRUE(dialog.Fit()) << f.Shown();
    dialog.Apply();
    ASSERT_TRUE(w.Session().ActiveCalibration());
    dialog.RemoveAllPoints();
    automatic->click();
    EXPECT_TRUE(dialog.Fit()) << f.Shown();

    // No calibration, end fields 150 nm off: found without a guess.
    control.SwitchOffAction()->trigger();
    w.EditLS->setText("240");
    w.EditLE->setText("610");
    QTest::keyClick(w.EditLE, Qt::Key_Return);
    const QString first = dialog.PeakTable()->item(0, 0)->text();
    automatic->click();
    ASSERT_TRUE(dialog.Fit()) << f.Shown();
    dialog.Apply();
    EXPECT_LT(worstError(w, photo, 404, 612), 0.3);
    control.SwitchOffAction()->trigger();
    w.EditLS->setText("390");
    QTest::keyClick(w.EditLS, Qt::Key_Return);
    EXPECT_NE(dialog.PeakTable()->item(0, 0)->text(), first) << "the list follows the fields";

    auto* removeAll = dialog.findChild<QPushButton*>(QStringLiteral("ButtonRemoveAllPoints"));
    ASSERT_GT(dialog.Points().size(), 2u);
    EXPECT_FALSE(dialog.RemoveButton()->isEnabled());
    dialog.PointTable()->selectRow(1);
    EXPECT_TRUE(dialog.RemoveButton()->isEnabled());
    removeAll->click();
    EXPECT_TRUE(dialog.Points().empty());
    EXPECT_FALSE(removeAll->isEnabled());
    EXPECT_FALSE(dialog.RemoveButton()->isEnabled());

    dialog.PeakTable()->selectRow(0);
    dialog.WavelengthBox()->setEditText("404,656");
    QTest::keyClick(dialog.WavelengthBox()->lineEdit(), Qt::Key_Return);
    ASSERT_EQ(dialog.Points().size(), 1u);
    EXPECT_EQ(dialog.Points()[0].Wavelength, 404.656);

    QApplication::setActiveWindow(&dialog);
    dialog.PeakTable()->setFocus();
    QTest::keyClick(dialog.PeakTable(), Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), dialog.PeakTable());
    EXPECT_TRUE(f.errors->messages.isEmpty()) << f.Shown();
}

// Opened in a small window the dialog lies over the picture; maximised, the window shows the photo beside
// room enough, and the dialog moves there.
TEST(Calibration, TheDialogLeavesThePhotoFreeAfterMaximising)
{
    WindowFixture f;
    fm::TFormMain& w = f.Create();
    f.Open(f.WritePicture("p.png", UniformPicture(600, 300, Qt::white)));
    calibrationOf(w).OpenDialog();
    fm::CalibrationDialog& dialog = *calibrationOf(w).Dialog();
    w.resize(1366, 740);
    const QRect photo(w.Image322->mapToGlobal(QPoint(0, 0)), QSize(600, 300));
    EXPECT_FALSE(dialog.frameGeometry().intersects(photo)) << dialog.frameGeometry().x();
    EXPECT_LT(dialog.frameGeometry().bottom(), w.Chart1->mapToGlobal(QPoint(0, 0)).y());
}
