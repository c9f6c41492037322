#include "app/ChartMenu.h"

#include "app/ChartImage.h"
#include "app/FileDialogs.h"
#include "app/SaveDialog.h"
#include "app/SpectrumChart.h"
#include "common/UserError.h"
#include "export/OutputTarget.h"
#include "export/ProfileCsv.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>

namespace fm {

ChartMenu::ChartMenu(SpectrumChart* chart, const MeasureResult& shown, std::shared_ptr<FileDialogs> dialogs,
                     HandlerRunner run)
    : QObject(chart), m_chart(chart), m_shown(shown), m_dialogs(std::move(dialogs)), m_run(std::move(run))
{
    QWidget* window = chart->window();
    m_menu = new QMenu(chart);
    m_menu->setObjectName(QStringLiteral("ChartMenu"));
    m_saveCurves = m_menu->addAction(QStringLiteral("Kurven als CSV speichern…"));
    m_saveCurves->setObjectName(QStringLiteral("ActionSaveCurves"));
    // Only in the menu bar's "Datei": the context menu keeps its entries.
    m_saveSpreadsheet =
        new QAction(QStringLiteral("Kurven als CSV für Tabellenkalkulation speichern…"), this);
    m_saveSpreadsheet->setObjectName(QStringLiteral("ActionSaveSpreadsheet"));
    m_saveChart = m_menu->addAction(QStringLiteral("Diagramm als Bild speichern…"));
    m_saveChart->setObjectName(QStringLiteral("ActionSaveChart"));
    m_menu->addSeparator();
    m_fitAxis = m_menu->addAction(QStringLiteral("Achse an alle Kurven anpassen"));
    m_fitAxis->setObjectName(QStringLiteral("ActionFitAxis"));
    m_fitAxis->setCheckable(true);

    m_curvesDialog = CreateSaveDialog(
        window, "SaveDialogCurves", {QStringLiteral("CSV-Datei (*.csv)"), QStringLiteral("alle Dateien (*)")},
        {QStringLiteral("csv"), QStringLiteral("csv")});
    m_spreadsheetDialog = CreateSaveDialog(
        window, "SaveDialogSpreadsheet",
        {QStringLiteral("CSV-Datei für Tabellenkalkulation (*.csv)"), QStringLiteral("alle Dateien (*)")},
        {QStringLiteral("csv"), QStringLiteral("csv")});
    m_chartDialog =
        CreateSaveDialog(window, "SaveDialogChart",
                         {QStringLiteral("PNG-Bild (*.png)"), QStringLiteral("SVG-Grafik (*.svg)"),
                          QStringLiteral("PDF-Dokument (*.pdf)")},
                         {QStringLiteral("png"), QStringLiteral("svg"), QStringLiteral("pdf")});

    // Nothing to export until the chart shows curves.
    const auto enableExports = [this] {
        const bool curves = !m_shown.Empty();
        m_saveCurves->setEnabled(curves);
        m_saveSpreadsheet->setEnabled(curves);
        m_saveChart->setEnabled(curves);
    };
    enableExports();
    connect(chart, &SpectrumChart::ProfileShown, this, enableExports);

    chart->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(chart, &QWidget::customContextMenuRequested, m_menu,
            [this, chart](const QPoint& at) { m_menu->popup(chart->mapToGlobal(at)); });
    connect(m_saveCurves, &QAction::triggered, this, [this] { m_run([this] { SaveCurves(); }); });
    connect(m_saveSpreadsheet, &QAction::triggered, this, [this] { m_run([this] { SaveSpreadsheet(); }); });
    connect(m_saveChart, &QAction::triggered, this, [this] { m_run([this] { SaveChart(); }); });
    // The chart's state, read from the settings at start, is what the item shows.
    connect(m_menu, &QMenu::aboutToShow, this,
            [this] { m_fitAxis->setChecked(m_chart->FitAxisToAllCurves()); });
    connect(m_fitAxis, &QAction::triggered, this, [this](bool checked) {
        m_chart->SetFitAxisToAllCurves(checked);
        emit AxisFitChanged();
    });
}

QString ChartMenu::execute(QFileDialog& dialog)
{
    const QString picture = m_picturePath ? m_picturePath() : QString();
    if (!picture.isEmpty()) {
        const QFileInfo file(picture);
        const QString folder = m_lastFolder.isEmpty() ? file.absolutePath() : m_lastFolder;
        dialog.setDirectory(folder);
        QString name = file.completeBaseName() + QLatin1Char('.') + dialog.defaultSuffix();
        // A PNG photo's own name would offer to replace the photo with the chart.
        if (QFileInfo(QDir(folder).filePath(name)).absoluteFilePath() == file.absoluteFilePath())
            name = file.completeBaseName() + QStringLiteral("-Diagramm.") + dialog.defaultSuffix();
        dialog.selectFile(name);
    } else if (!m_lastFolder.isEmpty()) {
        dialog.setDirectory(m_lastFolder);
    }
    const QString path = m_dialogs->Execute(dialog);
    if (!path.isEmpty())
        m_lastFolder = QFileInfo(path).absolutePath();
    return path;
}

void ChartMenu::confirm(const QString& path)
{
    m_chart->Announce(QStringLiteral("Gespeichert: %1").arg(QFileInfo(path).fileName()));
}

void ChartMenu::saveCurves(QFileDialog& dialog, bool spreadsheet)
{
    const QString path = execute(dialog);
    if (path.isEmpty())
        return;
    if (m_shown.Empty())
        throw InputError("Das Diagramm zeigt noch keine Kurven, die sich speichern ließen");
    const std::string csv = ProfileCsv(m_shown);
    // The window must not wait for a reader of a named pipe.
    WriteOutputFile(path.toStdString(), spreadsheet ? GermanSpreadsheetCsv(csv) : csv, false);
    confirm(path);
}

void ChartMenu::SaveCurves()
{
    saveCurves(*m_curvesDialog, false);
}

void ChartMenu::SaveSpreadsheet()
{
    saveCurves(*m_spreadsheetDialog, true);
}

void ChartMenu::SaveChart()
{
    const QString path = execute(*m_chartDialog);
    if (path.isEmpty())
        return;
    WriteChartImage(*m_chart, path);
    confirm(path);
}

} // namespace fm
