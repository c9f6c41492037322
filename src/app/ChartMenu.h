#pragma once

#include "app/HandlerRunner.h"
#include "measure/profile/MeasureResult.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QFileDialog;
class QMenu;

namespace fm {

class FileDialogs;
class SpectrumChart;

// The chart's context menu: the shown curves as CSV (as the command line writes them) and the chart as a
// picture, each through a save dialog of its own, and the switch that fits the value axis to every curve;
// errors go to the window's error box.
class ChartMenu : public QObject {
    Q_OBJECT
public:
    // `shown`: the result the chart shows; `run` runs the menu's commands as the window runs its handlers.
    ChartMenu(SpectrumChart* chart, const MeasureResult& shown, std::shared_ptr<FileDialogs> dialogs,
              HandlerRunner run);

    QMenu* Menu() const { return m_menu; }
    QAction* SaveCurvesAction() const { return m_saveCurves; }
    // The curves as CSV for spreadsheets set to German (semicolons, decimal commas).
    QAction* SaveSpreadsheetAction() const { return m_saveSpreadsheet; }
    QAction* SaveChartAction() const { return m_saveChart; }
    QAction* FitAxisAction() const { return m_fitAxis; }

    void SaveCurves();
    void SaveSpreadsheet();
    void SaveChart();

    // The loaded picture's file (empty: none): the save dialogs suggest its name with their extension in its
    // folder, or in the folder of the last save of this run.
    void SetPicturePath(std::function<QString()> picturePath) { m_picturePath = std::move(picturePath); }

signals:
    // The user switched the axis between the weighted curve and every curve; whoever sets the axis sets it
    // again.
    void AxisFitChanged();

private:
    QString execute(QFileDialog& dialog);
    void saveCurves(QFileDialog& dialog, bool spreadsheet);
    void confirm(const QString& path);

    SpectrumChart* m_chart;
    const MeasureResult& m_shown;
    std::shared_ptr<FileDialogs> m_dialogs;
    HandlerRunner m_run;
    QMenu* m_menu;
    QAction* m_saveCurves;
    QAction* m_saveSpreadsheet;
    QAction* m_saveChart;
    QAction* m_fitAxis;
    QFileDialog* m_curvesDialog;
    QFileDialog* m_spreadsheetDialog;
    QFileDialog* m_chartDialog;
    std::function<QString()> m_picturePath;
    // Kept while the program runs, never stored: the settings hold no file history.
    QString m_lastFolder;
};

} // namespace fm
