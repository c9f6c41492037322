#pragma once

#include "app/HandlerRunner.h"
#include "measure/calibration/Calibration.h"
#include "measure/calibration/CalibrationPicking.h"
#include "measure/calibration/Peaks.h"
#include "measure/calibration/PredictedLines.h"
#include "measure/session/MeasureSession.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace fm {

// "Kalibrierung": the peaks (or dips) found along the measurement line with their sub-pixel positions,
// the points taken from them with the wavelengths of known lines, the model of the scale (chosen or
// automatic), the fit with its residuals and RMS, an automatic calibration for a lamp, and the commands to
// apply the fit or switch it off. It stays
// open beside the window, so that a click on the chart can take a peak.
class CalibrationDialog : public QDialog {
    Q_OBJECT
public:
    // `fieldTexts` reads the window's fields; `apply` takes a calibration into the window (none: the end
    // fields' scale).
    CalibrationDialog(QWidget* parent, const MeasureSession& session, HandlerRunner run,
                      std::function<MeasureFieldTexts()> fieldTexts,
                      std::function<void(std::optional<Calibration>)> apply);

    // Finds the peaks again along the line as the fields give it now.
    void Refresh();
    // Selects the found peak nearest to the wavelength (a click on the chart).
    void SelectNear(double wavelength);
    // Takes the selected peak with the wavelength typed or picked as a point, and fits.
    void TakePoint();
    void RemovePoint();
    void RemoveAllPoints();
    // Recognises the chosen lamp's lines among the peaks and takes the precise ones as points.
    void AutoCalibrate();
    void Apply();
    void SwitchOff();

    const std::vector<Peak>& Peaks() const { return m_picking.Peaks(); }
    const std::vector<CalibrationPoint>& Points() const { return m_picking.Points(); }
    const std::optional<Calibration>& Fit() const { return m_picking.Fit(); }
    QString FitText() const;
    // Where the fit puts the chosen lamp's lines, on the chart's scale; none without a fit.
    std::vector<PredictedLine> PredictedLampLines() const;

    QComboBox* LampBox() const { return m_lamp; }
    // The model of the scale: its items in the order of CalibrationPicking::ModelChoices().
    QComboBox* ModelBox() const { return m_model; }
    QComboBox* WavelengthBox() const { return m_wavelength; }
    QTableWidget* PeakTable() const { return m_peakTable; }
    QTableWidget* PointTable() const { return m_pointTable; }
    QPushButton* RemoveButton() const { return m_remove; }

signals:
    // The fit or the peaks changed: PredictedLampLines() may differ.
    void FitChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const LineList& lamp() const;
    void fillLines();
    void fillPeaks();
    void offerNearestLine(int row);
    void showFit();
    void fillPoints();
    TMeasureParams line() const;

    const MeasureSession& m_session;
    HandlerRunner m_run;
    std::function<MeasureFieldTexts()> m_fieldTexts;
    std::function<void(std::optional<Calibration>)> m_apply;
    CalibrationPicking m_picking;
    QComboBox* m_lamp;
    QComboBox* m_wavelength;
    QComboBox* m_model;
    QTableWidget* m_peakTable;
    QTableWidget* m_pointTable;
    QPushButton* m_remove;
    QPushButton* m_removeAll;
    QLabel* m_status;
};

} // namespace fm
