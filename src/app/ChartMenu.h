#pragma once

#include <QObject>

#include <memory>

class QAction;
class QFileDialog;
class QMenu;

namespace fm {

class FileDialogs;
class TFormMain;

// The chart's context menu: the shown curves as CSV (as the command line writes them) and the chart as a
// picture, each through a save dialog of its own, and the switch that fits the value axis to every curve;
// errors go to the window's error box.
class ChartMenu : public QObject {
    Q_OBJECT
public:
    ChartMenu(TFormMain& window, std::shared_ptr<FileDialogs> dialogs);

    QMenu* Menu() const { return m_menu; }
    QAction* SaveCurvesAction() const { return m_saveCurves; }
    QAction* SaveChartAction() const { return m_saveChart; }
    QAction* FitAxisAction() const { return m_fitAxis; }

    void SaveCurves();
    void SaveChart();

private:
    TFormMain& m_window;
    std::shared_ptr<FileDialogs> m_dialogs;
    QMenu* m_menu;
    QAction* m_saveCurves;
    QAction* m_saveChart;
    QAction* m_fitAxis;
    QFileDialog* m_curvesDialog;
    QFileDialog* m_chartDialog;
};

} // namespace fm
