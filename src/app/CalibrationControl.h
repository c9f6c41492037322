#pragma once

#include "app/HandlerRunner.h"
#include "measure/calibration/Calibration.h"
#include "measure/session/MeasureSession.h"
#include "settings/IniCalibration.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QMenu;
class QWidget;

namespace fm {

class CalibrationDialog;
class LineMarks;
class PeakLabels;
class SpectrumChart;

// The wavelength calibration in the window: the menu "Kalibrierung" (the dialog, peak labels, switching
// off), the calibration in the session, the line over the chart's top left corner that says a calibration
// is active, and the end fields, which are not the scale while one is (they are disabled and say so).
class CalibrationControl : public QObject {
    Q_OBJECT
public:
    // `endFields`: the two wavelength fields; `changed` measures again after a change of the scale.
    CalibrationControl(SpectrumChart* chart, MeasureSession& session, HandlerRunner run,
                       std::function<MeasureFieldTexts()> fieldTexts, std::function<void()> changed,
                       QWidget* startField = nullptr, QWidget* endField = nullptr);
    ~CalibrationControl() override;

    QMenu* Menu() const { return m_menu; }
    QAction* DialogAction() const { return m_openDialog; }
    QAction* LabelsAction() const { return m_labels; }
    QAction* SwitchOffAction() const { return m_switchOff; }
    QLabel* StatusLabel() const { return m_status; }
    // "kalibriert: 4 Linien, RMS 0,05 nm"; empty without a calibration.
    QString StatusText() const;
    // Opens (or raises) the dialog; it finds the peaks along the line as it is now.
    void OpenDialog();
    CalibrationDialog* Dialog() const { return m_dialog; }
    const PeakLabels& Labels() const { return *m_peakLabels; }
    // Where the open dialog's fit puts the lamp's lines.
    const LineMarks& Marks() const { return *m_lineMarks; }

    // Takes the calibration into the session (none: the end fields' scale) and measures again.
    void SetCalibration(std::optional<Calibration> calibration);
    void SetPeakLabels(bool on);

    CalibrationSettings Settings() const;
    // Takes stored settings without measuring again. Settings that cannot be read or fitted leave the
    // calibration off; the returned message says why (empty when all went well).
    QString Apply(const CalibrationSettings& settings);
    // Reads the section from the file; a section that cannot be understood gives the message.
    QString Load(const std::string& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showState();
    void showPeakLabels();
    void placeDialog();

    SpectrumChart* m_chart;
    MeasureSession& m_session;
    HandlerRunner m_run;
    std::function<MeasureFieldTexts()> m_fieldTexts;
    std::function<void()> m_changed;
    QWidget* m_startField;
    QWidget* m_endField;
    // The fields' own tooltips, shown again when the calibration is switched off.
    QString m_startTip;
    QString m_endTip;
    // The points of the last calibration, kept while it is off, for the settings.
    CalibrationSettings m_kept;
    QMenu* m_menu;
    QAction* m_openDialog;
    QAction* m_labels;
    QAction* m_switchOff;
    QLabel* m_status;
    CalibrationDialog* m_dialog = nullptr;
    std::unique_ptr<PeakLabels> m_peakLabels;
    std::unique_ptr<LineMarks> m_lineMarks;
};

} // namespace fm
