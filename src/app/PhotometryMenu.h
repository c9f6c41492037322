#pragma once

#include "app/HandlerRunner.h"
#include "measure/session/MeasureSession.h"
#include "settings/IniLightMeasurement.h"
#include "settings/IniPhotometry.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QAction;
class QFileDialog;
class QLabel;
class QMenu;
class QWidget;

namespace fm {

class SpectrumChart;

class FileDialogs;

// The menu "Messung": linear light, dark picture, absorbance and averaged photos, switched in the session,
// and the spectrum of the lamp the reference was photographed in. It shows the active options in a line over
// the chart's top right corner, hidden while all are off.
class PhotometryMenu : public QObject {
    Q_OBJECT
public:
    // `run` runs the commands as the window runs its handlers; `changed` recalculates after a change.
    PhotometryMenu(SpectrumChart* chart, MeasureSession& session, std::shared_ptr<FileDialogs> dialogs,
                   HandlerRunner run, std::function<void()> changed);

    QMenu* Menu() const { return m_menu; }
    QAction* LinearAction() const { return m_linear; }
    QAction* LoadDarkAction() const { return m_loadDark; }
    QAction* RemoveDarkAction() const { return m_removeDark; }
    QAction* AbsorbanceAction() const { return m_absorbance; }
    QAction* AverageAction() const { return m_average; }
    QAction* EndAverageAction() const { return m_endAverage; }
    QMenu* LampMenu() const { return m_lampMenu; }
    QAction* LampAAction() const { return m_lampA; }
    QAction* LampPlanckAction() const { return m_lampPlanck; }
    QAction* LampDaylightAction() const { return m_lampDaylight; }
    QAction* LampFileAction() const { return m_lampFile; }
    QAction* LampOffAction() const { return m_lampOff; }
    QAction* LightColorAction() const { return m_lightColor; }
    QLabel* ActiveLabel() const { return m_label; }
    // The active options, e.g. "linear · Dunkelbild · Absorbanz"; empty when none is.
    QString ActiveText() const;

    void SetLinear(bool on);
    void LoadDark();
    void RemoveDark();
    void SetAbsorbance(bool on);
    void Average();
    void EndAverage();
    // A new picture (the session has ended the averaging): a dark picture of another size is switched off,
    // and the line over the chart says so.
    void PictureChanged();

    // The reference lamp's spectrum as ReferenceLight::Parse reads it ("A", "planck:3000", a file's path);
    // throws UserError for one that cannot be read and keeps the one in use.
    void SetReferenceLamp(const std::string& lampName);
    void ClearReferenceLamp();
    const std::string& ReferenceLampName() const { return m_lampName; }
    // Asks for a temperature in kelvin between the bounds; none when the user cancels. Replaced in tests.
    using TemperatureQuestion = std::function<std::optional<double>(const QString& title, double minimum,
                                                                    double maximum, double value)>;
    void SetTemperatureQuestion(TemperatureQuestion question) { m_askTemperature = std::move(question); }
    void AskPlanckLamp();
    void AskDaylightLamp();
    void LoadLampFile();

    LightMeasurementSettings LightSettings() const { return {m_lampName}; }
    // Takes stored settings, without recalculating. A lamp that cannot be read stays off; the returned
    // message says so (empty when all went well).
    QString ApplyLight(const LightMeasurementSettings& settings);

    PhotometrySettings Settings() const;
    // Takes stored settings, without recalculating. A dark picture that cannot be read leaves that option
    // off; the returned message says so (empty when all went well).
    QString Apply(const PhotometrySettings& settings);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showState();
    void changed();

    SpectrumChart* m_chart;
    MeasureSession& m_session;
    std::shared_ptr<FileDialogs> m_dialogs;
    HandlerRunner m_run;
    std::function<void()> m_changed;
    QString m_notice; // what the last picture change switched off
    std::string m_lampName;
    QString m_lampText; // the lamp as the line over the chart names it
    TemperatureQuestion m_askTemperature;
    QMenu* m_menu;
    QAction* m_linear;
    QAction* m_loadDark;
    QAction* m_removeDark;
    QAction* m_absorbance;
    QAction* m_average;
    QAction* m_endAverage;
    QMenu* m_lampMenu;
    QAction* m_lampA;
    QAction* m_lampPlanck;
    QAction* m_lampDaylight;
    QAction* m_lampFile;
    QAction* m_lampOff;
    QAction* m_lightColor;
    QFileDialog* m_darkDialog;
    QFileDialog* m_lampDialog;
    QFileDialog* m_averageDialog;
    QLabel* m_label;
};

} // namespace fm
