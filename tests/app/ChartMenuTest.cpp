/*
 * Tests of the chart's context menu in the main window, each run through a WindowFixture. A test
 * opens a generated picture, usually sets a horizontal measuring line, and queues file names in
 * the fixture's dialog answers before triggering a menu action, so the save dialog returns that
 * path. It then reads the written bytes back and checks them against ProfileCsv, decoded images,
 * rendered SVG or the PDF header. Messages for the user are collected in f.errors, which is why
 * most tests end by expecting that list to be empty. Small helpers count pixels near a colour,
 * pull font families out of SVG text and read a named pipe on a second thread.
 */
#include "support/ExtrasFixture.h"

#include "app/CalibrationControl.h"
#include "app/ChartMenu.h"
#include "app/ChartReadout.h"
#include "app/PhotometryMenu.h"
#include "app/SpectrumChart.h"
#include "app/TImage32View.h"
#include "app/WindowExtras.h"
#include "export/ProfileCsv.h"

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace fmtest;

namespace {

// Takes the first WindowExtras child of the window and dereferences it without a check, so the
// window must have one.
fm::ChartMenu& menuOf(fm::TFormMain& w)
{
    return *w.findChild<fm::WindowExtras*>()->Menu();
}

// Pixels of the image in the colour, give or take a little for smoothing.
int pixelsNear(const QImage& image, QColor colour)
{
    // Counts pixels whose red, green and blue each differ from the colour by less than 24; for
    // example (240, 10, 10) counts as red (255, 0, 0), since its differences are 15, 10 and 10.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) < 24 && std::abs(c.green() - colour.green()) < 24 &&
                std::abs(c.blue() - colour.blue()) < 24)
                ++count;
        }
    return count;
}

TEST(ChartMenu, RightClickOnTheChartOffersBothExports)
{
    WindowFixture f;
    fm::TFormMain& w = f.Create();
    QMenu* menu = menuOf(w).Menu();
    EXPECT_FALSE(menu->isVisible());
    // The event carries both the local point and its global position; sending it straight to the
    // chart opens the menu without a real mouse.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(100, 100),
                            w.Chart1->mapToGlobal(QPoint(100, 100)));
    QApplication::sendEvent(w.Chart1, &event);
    EXPECT_TRUE(menu->isVisible());
    QStringList captions;
    for (QAction* action : menu->actions())
        captions << action->text();
    // The exports and the axis, then the submenus "Messung" and "Kalibrierung" after a separator.
    EXPECT_EQ(captions, QStringList({"Kurven als CSV speichern…", "Diagramm als Bild speichern…", "",
                                     "Achse an alle Kurven anpassen", "", "&Messung", "&Kalibrierung"}));
    // The menu is closed again before the picture view's own policy is checked.
    menu->hide();
    // The picture view keeps its own pointer behaviour: no menu there.
    EXPECT_EQ(w.Image322->contextMenuPolicy(), Qt::DefaultContextMenu);
}

TEST(ChartMenu, CurvesAreSavedAsTheCommandLineWritesThem)
{
    WindowFixture f;
    fm::TFormMain& w = f.Create();
    f.Open(f.WritePicture("p.png", PatternPicture(600, 300)));
    SetHorizontalLine(w, 50);
    // 401 samples match the CSV rows below, where row index i holds wavelength 400 + i, so they
    // run from 400 to 800 nm.
    ASSERT_EQ(w.Session().Result().curves.All.Count(), 401);

    const QString absolute = f.dir.filePath("kurven.csv");
    f.dialogs->answers.append(absolute);
    menuOf(w).SaveCurvesAction()->trigger();
    EXPECT_EQ(f.dialogs->dialogNames.last(), "SaveDialogCurves");
    const QByteArray csv = ReadAll(absolute);
    // The menu's file must equal ProfileCsv byte for byte, the same text the command line writes.
    EXPECT_EQ(csv.toStdString(), fm::ProfileCsv(w.Session().Result()));
    const QList<QByteArray> lines = csv.split('\n');
    EXPECT_EQ(lines[0], "wavelength,red,green,blue,weighted");
    // Position 123 at x 123 of the pattern: red 123, green 50, blue 173.
    EXPECT_TRUE(lines[1 + 123].startsWith("523,123,50,173,")) << lines[1 + 123].toStdString();

    // Taking the reference from the same picture and switching to relative values gives 100 at
    // every wavelength.
    w.ButtonRef->click();
    w.CheckBoxRef->setChecked(true);
    const QString relative = f.dir.filePath("relativ.csv");
    f.dialogs->answers.append(relative);
    menuOf(w).SaveCurvesAction()->trigger();
    const QList<QByteArray> relativeLines = ReadAll(relative).split('\n');
    EXPECT_EQ(relativeLines[0], "wavelength,relative");
    ASSERT_TRUE(relativeLines[1 + 123].startsWith("523,"));
    // mid(4) skips the "523," prefix so that only the relative value is parsed.
    EXPECT_NEAR(relativeLines[1 + 123].mid(4).toDouble(), 100, 1e-9);
    EXPECT_TRUE(f.errors->messages.isEmpty()) << f.Shown();
}

TEST(ChartMenu, ChartIsSavedAsPngSvgOrPdf)
{
    WindowFixture f;
    fm::TFormMain& w = f.Create();
    f.Open(f.WritePicture("p.png", PatternPicture(600, 300)));
    SetHorizontalLine(w, 50);
    const QSize chart = w.Chart1->size();

    const QString png = f.dir.filePath("diagramm.png");
    f.dialogs->answers.append(png);
    menuOf(w).SaveChartAction()->trigger();
    EXPECT_EQ(f.dialogs->dialogNames.last(), "SaveDialogChart");
    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    // The PNG is at least the chart's size; a later test relies on it being exactly twice that
    // size.
    EXPECT_GE(image.width(), chart.width());
    EXPECT_GE(image.height(), chart.height());
    // The curves are in it: the red one and the thick black weighted one.
    EXPECT_GT(pixelsNear(image, QColor(255, 0, 0)), 100);
    EXPECT_GT(pixelsNear(image, QColor(0, 0, 0)), 1000);

    // The upper-case ".SVG" checks that the format is chosen from the extension regardless of
    // case.
    const QString svg = f.dir.filePath("diagramm.SVG");
    f.dialogs->answers.append(svg);
    menuOf(w).SaveChartAction()->trigger();
    QSvgRenderer renderer(svg);
    ASSERT_TRUE(renderer.isValid());
    EXPECT_EQ(renderer.viewBox(), QRect(QPoint(0, 0), chart));
    // The SVG is rendered onto a white image of the chart's size so that its curves can be counted
    // like the PNG's.
    QImage drawn(chart, QImage::Format_RGB32);
    drawn.fill(Qt::white);
    QPainter painter(&drawn);
    renderer.render(&painter);
    painter.end();
    EXPECT_GT(pixelsNear(drawn, QColor(255, 0, 0)), 20);
    EXPECT_GT(pixelsNear(drawn, QColor(0, 0, 0)), 1000);

    const QString pdf = f.dir.filePath("diagramm.pdf");
    f.dialogs->answers.append(pdf);
    menuOf(w).SaveChartAction()->trigger();
    const QByteArray bytes = ReadAll(pdf);
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    EXPECT_TRUE(bytes.trimmed().endsWith("%%EOF"));
    // One page of the chart's size at 96 pixels per inch, in points.
    const QRegularExpressionMatch box =
        QRegularExpression(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]"))
            .match(QString::fromLatin1(bytes));
    ASSERT_TRUE(box.hasMatch());
    // Points are pixels times 72/96; an 800-pixel-wide chart, for example, gives a 600-point page.
    EXPECT_NEAR(box.captured(1).toDouble(), chart.width() * 72.0 / 96, 1);
    EXPECT_NEAR(box.captured(2).toDouble(), chart.height() * 72.0 / 96, 1);
    EXPECT_TRUE(f.errors->messages.isEmpty()) << f.Shown();
}

// The chart exported as the given file; its bytes.
QByteArray exportChart(WindowFixture& f, const QString& name)
{
    // Queues the path as the dialog's answer before triggering, because the action asks for the
    // file name while it runs.
    const QString path = f.dir.filePath(name);
    f.dialogs->answers.append(path);
    menuOf(f.Window()).SaveChartAction()->trigger();
    return ReadAll(path);
}

// Pixels of exactly the corner lines' grey (give or take rounding) inside the rectangle.
int greyTextPixels(const QImage& image, const QRect& rect)
{
    // Both bounds of the rectangle are inclusive, and a pixel counts only when every channel is
    // within 4 of 0x40.
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - 0x40) <= 4 && std::abs(c.green() - 0x40) <= 4 &&
                std::abs(c.blue() - 0x40) <= 4)
                ++count;
        }
    return count;
}

// The font family of the SVG's text element that holds the text; empty when there is none.
QString svgFontOf(const QByteArray& svg, const QString& text)
{
    const QString document = QString::fromUtf8(svg);
    // The text is looked for HTML-escaped, between the closing '>' of its element and "</text>",
    // the way it appears in the SVG.
    const qsizetype at =
        document.indexOf(QLatin1Char('>') + text.toHtmlEscaped() + QStringLiteral("</text>"));
    if (at < 0)
        return {};
    // The family is searched only from the last "<text " before the match up to the match, so an
    // attribute of another element cannot be picked up.
    const qsizetype element = document.lastIndexOf(QStringLiteral("<text "), at);
    const QRegularExpressionMatch family = QRegularExpression(QStringLiteral("font-family=\"([^\"]*)\""))
                                               .match(document.mid(element, at - element));
    // "(no font-family)" tells an element without the attribute apart from text that was not found
    // at all.
    return family.hasMatch() ? family.captured(1) : QStringLiteral("(no font-family)");
}

// Calibration and photometry are said in the chart's top corners; a saved picture is read later, away from
// the window, so it says the same in the same place, and the SVG's text names a family that is installed.
// Switched off again, the saved pictures are what they were before.
TEST(ChartMenu, SavedPicturesCarryTheLinesOfStateInTheChartsCorners)
{
    WindowFixture f;
    fm::TFormMain& w = f.Create();
    f.Open(f.WritePicture("p.png", PatternPicture(600, 300)));
    SetHorizontalLine(w, 50);
    const QByteArray plainPng = exportChart(f, "ohne.png");
    const QByteArray plainSvg = exportChart(f, "ohne.svg");

    auto* extras = w.findChild<fm::WindowExtras*>();
    // Three points on the line at y 50, at x 0, 200 and 400, map to 400, 600 and 800 nm; an empty
    // string from Apply means the calibration was accepted.
    fm::CalibrationSettings calibration;
    calibration.active = true;
    calibration.lineXS = 0;
    calibration.lineYS = 50;
    calibration.lineXE = 400;
    calibration.lineYE = 50;
    calibration.points = {{0, 50, 400}, {200, 50, 600}, {400, 50, 800}};
    ASSERT_EQ(extras->Calibration()->Apply(calibration), "");
    extras->Photometry()->LinearAction()->trigger();
    // The dark picture's path is queued first because the load action asks for it through a file
    // dialog.
    f.dialogs->answers << f.WritePicture("dunkel.png", UniformPicture(600, 300, QColor(5, 5, 5)));
    extras->Photometry()->LoadDarkAction()->trigger();
    const QLabel* labels[] = {extras->Calibration()->StatusLabel(), extras->Photometry()->ActiveLabel()};
    ASSERT_TRUE(labels[0]->text().startsWith("kalibriert: ")) << labels[0]->text().toStdString();
    ASSERT_EQ(labels[1]->text(), "linear · Dunkelbild");

    const QImage plain = QImage::fromData(plainPng, "png");
    const QImage stated = QImage::fromData(exportChart(f, "mit.png"), "png");
    ASSERT_EQ(stated.size(), plain.size());
    const QByteArray svg = exportChart(f, "mit.svg");
    const QByteArray pdf = exportChart(f, "mit.pdf");
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    const QStringList installed = QFontDatabase::families();
    for (const QLabel* label : labels) {
        ASSERT_TRUE(label->isVisible()) << label->objectName().toStdString();
        // The PNG is drawn at twice the chart's size.
        const QRect rect(label->geometry().topLeft() * 2, label->geometry().size() * 2);
        // The saved picture must have at least 40 more grey pixels under the label than the plain
        // one, which shows the state line was drawn where the window shows it.
        EXPECT_GT(greyTextPixels(stated, rect), greyTextPixels(plain, rect) + 40)
            << label->text().toStdString();
        const QString family = svgFontOf(svg, label->text());
        EXPECT_TRUE(installed.contains(family))
            << label->text().toStdString() << ": " << family.toStdString();
    }

    // Every text of the SVG, the chart's own too, names an installed family.
    const QRegularExpression anyFamily(QStringLiteral("font-family=\"([^\"]*)\""));
    int families = 0;
    for (const QByteArray& document : {plainSvg, svg}) {
        // The counter goes up once per match, so it counts family attributes across both SVGs.
        for (auto it = anyFamily.globalMatch(QString::fromUtf8(document)); it.hasNext(); ++families) {
            const QString named = it.next().captured(1);
            EXPECT_TRUE(installed.contains(named)) << named.toStdString();
        }
    }
    EXPECT_GT(families, 10);

    // With calibration, dark image and the linear setting all switched off, the exports must be
    // byte for byte the earlier plain ones.
    extras->Calibration()->SetCalibration(std::nullopt);
    extras->Photometry()->RemoveDarkAction()->trigger();
    extras->Photometry()->LinearAction()->trigger();
    EXPECT_EQ(exportChart(f, "wieder.png"), plainPng);
    EXPECT_EQ(exportChart(f, "wieder.svg"), plainSvg);
    EXPECT_TRUE(f.errors->messages.isEmpty()) << f.Shown();
}

TEST(ChartMenu, ThePointerReadoutStaysOutOfTheSavedPicture)
{
    WindowFixture f;
    fm::TFormMain& w = f.Create();
    f.Open(f.WritePicture("p.png", PatternPicture(600, 300)));
    SetHorizontalLine(w, 50);
    const QString clean = f.dir.filePath("ohne.png");
    f.dialogs->answers.append(clean);
    menuOf(w).SaveChartAction()->trigger();

    fm::ChartReadout* readout = w.findChild<fm::WindowExtras*>()->ChartPointer();
    // Places the pointer readout at the pixel of 600 nm on the chart's x axis.
    readout->PointAt(w.Chart1->xAxis->coordToPixel(600));
    ASSERT_TRUE(readout->Visible());
    const QString withReadout = f.dir.filePath("mit.png");
    f.dialogs->answers.append(withReadout);
    menuOf(w).SaveChartAction()->trigger();
    // The saved picture matches the one made without a readout, while the readout layer is still
    // visible on screen afterwards.
    EXPECT_EQ(QImage(withReadout), QImage(clean));
    EXPECT_TRUE(w.Chart1->ReadoutLayer()->visible());
}

TEST(ChartMenu, FailuresAreReportedNeverSilent)
{
    WindowFixture f;
    fm::TFormMain& w = f.Create();
    fm::ChartMenu& menu = menuOf(w);

    // Nothing measured yet: no curves to write, even when asked past the disabled menu item.
    f.dialogs->answers.append(f.dir.filePath("leer.csv"));
    // SaveCurves is called directly, past the disabled action, so that the check for an empty
    // chart itself is reached.
    w.RunHandler([&] { menu.SaveCurves(); });
    ASSERT_EQ(f.errors->messages.size(), 1);
    EXPECT_EQ(f.errors->messages.last(), "Das Diagramm zeigt noch keine Kurven, die sich speichern ließen.");
    EXPECT_FALSE(QFile::exists(f.dir.filePath("leer.csv")));

    f.Open(f.WritePicture("p.png", PatternPicture(200, 100)));
    struct FailureCase {
        QAction* action;
        QString path;
        QString message;
    };
    const QString missing = f.dir.filePath("fehlt/kurven.csv");
    const QString missingPng = f.dir.filePath("fehlt/diagramm.png");
    const QString missingPdf = f.dir.filePath("fehlt/diagramm.pdf");
    // Each case is one way writing fails: a missing folder for CSV, PNG and PDF, an unsupported
    // extension, and a path that is a folder.
    const FailureCase cases[] = {
        {menu.SaveCurvesAction(), missing, "In " + missing + " kann nicht geschrieben werden."},
        {menu.SaveChartAction(), missingPng, "In " + missingPng + " kann nicht geschrieben werden."},
        {menu.SaveChartAction(), missingPdf, "In " + missingPdf + " kann nicht geschrieben werden."},
        {menu.SaveChartAction(), f.dir.filePath("diagramm.jpg"),
         "Das Diagramm lässt sich als .png, .svg oder .pdf speichern, nicht als .jpg."},
        {menu.SaveChartAction(), f.dir.path(), "In " + f.dir.path() + " kann nicht geschrieben werden."},
    };
    for (const FailureCase& c : cases) {
        // The list is cleared for each case so that each expects exactly its own single message.
        f.errors->messages.clear();
        f.dialogs->answers.append(c.path);
        c.action->trigger();
        EXPECT_EQ(f.errors->messages, QStringList({c.message})) << c.path.toStdString();
    }
    EXPECT_FALSE(QFile::exists(f.dir.filePath("diagramm.jpg")));

    // Cancelling a dialog writes nothing and says nothing.
    f.errors->messages.clear();
    menu.SaveCurvesAction()->trigger();
    menu.SaveChartAction()->trigger();
    EXPECT_TRUE(f.errors->messages.isEmpty());
}

TEST(ChartMenu, TheAxisFitsEveryCurveWhenAskedAndKeepsThatSetting)
{
    WindowFixture f;
    fm::TFormMain& w = f.Create();
    f.Open(f.WritePicture("p.png", UniformPicture(600, 300, QColor(200, 100, 50))));
    // Weighted 0.3 * 200 + 0.5 * 100 + 0.2 * 50 = 120; the axis adds 5 %.
    const auto top = [&] { return f.Window().Chart1->yAxis->range().upper; };
    // The picture is uniform, so every curve is flat; only the weighted 120 sets the axis, plus 5
    // % gives 126.
    EXPECT_NEAR(top(), 126, 1e-4); // red at 200 runs off the top
    QAction* fit = menuOf(w).FitAxisAction();
    EXPECT_EQ(fit->text(), "Achse an alle Kurven anpassen");
    ASSERT_TRUE(fit->isCheckable());
    EXPECT_FALSE(fit->isChecked());

    fit->trigger();
    EXPECT_TRUE(w.Chart1->FitAxisToAllCurves());
    // Fitting every curve lifts the top to red's 200 plus 5 %, which is 210.
    EXPECT_NEAR(top(), 210, 1e-9);

    // Kept in a section of its own; the window's thirteen keys stay as they were.
    w.close();
    QFile settings(f.SettingsPath());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QByteArray saved = settings.readAll();
    settings.close();
    EXPECT_TRUE(saved.contains("[Chart]\r\nFitAxisToAllCurves=1\r\n")) << saved.toStdString();
    EXPECT_TRUE(saved.startsWith("[FormMain]\r\nEditXS=100\r\n")) << saved.toStdString();
    // Fourteen '=' signs are the thirteen window keys plus the one key of the [Chart] section.
    EXPECT_EQ(saved.count('='), 14);

    // Dropping the window and creating a new one makes the setting come back from the saved file.
    f.window.reset();
    fm::TFormMain& again = f.Create();
    EXPECT_TRUE(again.Chart1->FitAxisToAllCurves());
    EXPECT_NEAR(top(), 210, 1e-9);
    QMenu* menu = menuOf(again).Menu();
    // The check mark is inspected after the menu pops up, where it must reflect the setting that
    // was read back.
    menu->popup(again.Chart1->mapToGlobal(QPoint(50, 50)));
    EXPECT_TRUE(menuOf(again).FitAxisAction()->isChecked());
    menu->hide();

    menuOf(again).FitAxisAction()->trigger();
    EXPECT_NEAR(top(), 126, 1e-4);
    again.close();
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_TRUE(settings.readAll().contains("[Chart]\r\nFitAxisToAllCurves=0\r\n"));
    EXPECT_TRUE(f.errors->messages.isEmpty()) << f.Shown();
}

TEST(ChartMenu, ExportsAreOfferedOnlyWhileTheChartShowsCurves)
{
    WindowFixture f;
    fm::TFormMain& w = f.Create();
    fm::ChartMenu& menu = menuOf(w);
    EXPECT_FALSE(menu.SaveCurvesAction()->isEnabled());
    EXPECT_FALSE(menu.SaveChartAction()->isEnabled());
    // A disabled item asks for no file name.
    menu.SaveCurvesAction()->trigger();
    menu.SaveChartAction()->trigger();
    EXPECT_TRUE(f.dialogs->dialogNames.isEmpty());
    EXPECT_TRUE(f.errors->messages.isEmpty()) << f.Shown();

    f.Open(f.WritePicture("p.png", PatternPicture(200, 100)));
    EXPECT_TRUE(menu.SaveCurvesAction()->isEnabled());
    EXPECT_TRUE(menu.SaveChartAction()->isEnabled());
}

// Reads a named pipe while the window writes it; the reader opens first and without blocking.
QByteArray readPipeDuring(const QString& fifo, const std::function<void()>& write)
{
    // Opening for reading with O_NONBLOCK returns at once without a writer; with a reader in
    // place, the window's later open for writing finds someone reading the pipe.
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    EXPECT_GE(fd, 0);
    std::atomic<bool> done{false};
    QByteArray bytes;
    std::thread reader([&] {
        char buffer[4096];
        for (;;) {
            // done is read before the read call, so after the write has finished at least one more
            // read drains whatever is left; the loop stops only on an empty read that came after
            // done.
            const bool last = done;
            // With O_NONBLOCK, an empty pipe gives -1, and a closed writer gives 0; both count as
            // nothing read.
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got > 0) {
                bytes.append(buffer, got);
                continue;
            }
            if (last)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    // The export runs on this thread while the reader thread empties the pipe, so a writer that
    // fills the pipe's buffer is not stuck.
    write();
    done = true;
    reader.join();
    ::close(fd);
    return bytes;
}

TEST(ChartMenu, ExportsGoThroughANamedPipeAndNeverWaitForAReader)
{
    WindowFixture f;
    fm::TFormMain& w = f.Create();
    f.Open(f.WritePicture("p.png", PatternPicture(600, 300)));
    SetHorizontalLine(w, 50);
    fm::ChartMenu& menu = menuOf(w);
    const QString fifo = f.dir.filePath("pipe");
    // 0600 lets only the owner read and write the pipe.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    f.dialogs->answers.append(fifo);
    const QByteArray csv = readPipeDuring(fifo, [&] { menu.SaveCurvesAction()->trigger(); });
    EXPECT_EQ(csv.toStdString(), fm::ProfileCsv(w.Session().Result()));
    f.dialogs->answers.append(fifo);
    const QByteArray png = readPipeDuring(fifo, [&] { menu.SaveChartAction()->trigger(); });
    EXPECT_FALSE(QImage::fromData(png, "PNG").isNull());
    EXPECT_TRUE(f.errors->messages.isEmpty()) << f.Shown();
    // The pipe is still there and was not replaced by a regular file of the same name.
    EXPECT_TRUE(QFileInfo(fifo).isFile() == false && QFileInfo::exists(fifo));

    // Nobody reads: a message instead of a window that hangs.
    f.dialogs->answers.append(fifo);
    menu.SaveCurvesAction()->trigger();
    EXPECT_EQ(f.errors->messages,
              QStringList({"In " + fifo + " kann nicht geschrieben werden: niemand liest aus dieser Pipe."}));
}

} // namespace

// The save dialogs offer the picture's name with their extension in the picture's folder (the chart of a PNG
// photo with "-Diagramm" added), then the folder of the last save; each save is confirmed over the chart; the
// spreadsheet export has semicolons and commas.
TEST(ChartMenu, SaveDialogsSuggestThePicturesNameAndTheSaveIsConfirmed)
{
    WindowFixture f;
    fm::TFormMain& w = f.Create();
    QDir(f.dir.path()).mkdir("fotos");
    QDir(f.dir.path()).mkdir("ergebnisse");
    f.Open(f.WritePicture("fotos/lampe.1.png", PatternPicture(600, 300)));
    SetHorizontalLine(w, 50);
    fm::ChartMenu& menu = menuOf(w);

    // No answer is queued, so the dialog is cancelled, but the path it suggested is still
    // recorded.
    menu.SaveCurvesAction()->trigger(); // cancelled
    // Only the last extension is replaced: "lampe.1.png" becomes "lampe.1.csv".
    EXPECT_EQ(f.dialogs->suggestions.last(), f.dir.filePath("fotos/lampe.1.csv"));
    // Never the photo itself: a PNG photo's chart gets a name of its own.
    menu.SaveChartAction()->trigger();
    EXPECT_EQ(f.dialogs->suggestions.last(), f.dir.filePath("fotos/lampe.1-Diagramm.png"));
    // A cancelled save puts no notice over the chart.
    EXPECT_EQ(w.Chart1->Notice(), "");

    const QString plain = f.dir.filePath("ergebnisse/kurven.csv");
    f.dialogs->answers << plain;
    menu.SaveCurvesAction()->trigger();
    EXPECT_EQ(w.Chart1->Notice(), "Gespeichert: kurven.csv");
    const QString chart = f.dir.filePath("ergebnisse/bild.png");
    f.dialogs->answers << chart;
    menu.SaveChartAction()->trigger();
    // After a save into "ergebnisse", that folder is suggested; there the chart gets the plain
    // name "lampe.1.png", because it is no longer the photo's own folder.
    EXPECT_EQ(f.dialogs->suggestions.last(), f.dir.filePath("ergebnisse/lampe.1.png"));
    EXPECT_TRUE(w.Chart1->Notice().startsWith("Gespeichert: bild.png")) << w.Chart1->Notice().toStdString();

    const QString german = f.dir.filePath("ergebnisse/tabelle.csv");
    f.dialogs->answers << german;
    menu.SaveSpreadsheetAction()->trigger();
    EXPECT_EQ(f.dialogs->dialogNames.last(), "SaveDialogSpreadsheet");
    EXPECT_EQ(f.dialogs->suggestions.last(), f.dir.filePath("ergebnisse/lampe.1.csv"));
    // The spreadsheet file is GermanSpreadsheetCsv of the plain CSV, with semicolons as
    // separators; the first row is 400 nm from the pattern's left edge.
    EXPECT_EQ(ReadAll(german).toStdString(), fm::GermanSpreadsheetCsv(ReadAll(plain).toStdString()));
    EXPECT_TRUE(ReadAll(german).startsWith("wavelength;red;green;blue;weighted\n400;0;50;50;"))
        << ReadAll(german).left(80).toStdString();
    EXPECT_TRUE(f.errors->messages.isEmpty()) << f.Shown();
}
