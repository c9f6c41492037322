#include "app/CalibrationControl.h"

#include "app/CalibrationDialog.h"
#include "app/GermanFixed.h"
#include "app/LineMarks.h"
#include "app/NamedAction.h"
#include "app/PeakLabels.h"
#include "app/SpectrumChart.h"
#include "app/TImage32View.h"
#include "common/UserError.h"
#include "measure/calibration/CurvePeaks.h"
#include "measure/raster/ViewMapping.h"
#include "settings/IniCalibrationFit.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>

namespace fm {

namespace {

constexpr int kDialogMargin = 8;
constexpr int kLeastDialogHeight = 380;
// Beside the photo the dialog needs this much room to show its lists.
constexpr int kLeastDialogWidth = 420;

} // namespace

CalibrationControl::CalibrationControl(SpectrumChart* chart, MeasureSession& session, HandlerRunner run,
                                       std::function<MeasureFieldTexts()> fieldTexts,
                                       std::function<void()> changed, QWidget* startField, QWidget* endField)
    : QObject(chart), m_chart(chart), m_session(session), m_run(std::move(run)),
      m_fieldTexts(std::move(fieldTexts)), m_changed(std::move(changed)), m_startField(startField),
      m_endField(endField), m_startTip(startField ? startField->toolTip() : QString()),
      m_endTip(endField ? endField->toolTip() : QString()), m_peakLabels(std::make_unique<PeakLabels>(chart)),
      m_lineMarks(std::make_unique<LineMarks>(chart))
{
    setObjectName(QStringLiteral("CalibrationControl"));
    m_menu = new QMenu(QStringLiteral("&Kalibrierung"), chart);
    m_menu->setObjectName(QStringLiteral("MenuKalibrierung"));
    m_openDialog = AddNamedAction(m_menu, QStringLiteral("Kalibrierung…"), "ActionCalibration");
    m_openDialog->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    // The shortcut works in the window whether or not a menu bar shows the menu.
    chart->addAction(m_openDialog);
    m_labels = AddNamedAction(m_menu, QStringLiteral("Spitzen beschriften"), "ActionPeakLabels", true);
    m_menu->addSeparator();
    m_switchOff = AddNamedAction(m_menu, QStringLiteral("Kalibrierung ausschalten"), "ActionCalibrationOff");

    m_status = new QLabel(chart);
    chart->AddCornerLabel(m_status);
    m_status->setObjectName(QStringLiteral("LabelCalibration"));
    m_status->setStyleSheet(QStringLiteral("color: #404040; background: white;"));
    m_status->hide();

    connect(m_openDialog, &QAction::triggered, this, [this] { m_run([this] { OpenDialog(); }); });
    connect(m_labels, &QAction::triggered, this,
            [this](bool on) { m_run([this, on] { SetPeakLabels(on); }); });
    connect(m_switchOff, &QAction::triggered, this,
            [this] { m_run([this] { SetCalibration(std::nullopt); }); });
    connect(chart, &SpectrumChart::ProfileShown, this, [this] {
        showPeakLabels();
        // The open dialog lists the peaks with the wavelengths the fields give now.
        if (m_dialog && m_dialog->isVisible())
            m_run([this] { m_dialog->Refresh(); });
    });
    // A maximised or resized window shows the photo larger: the dialog moves off it again.
    chart->window()->installEventFilter(this);
    // A click on the chart picks the peak nearest to it in the open dialog.
    connect(chart, &QCustomPlot::mousePress, this, [this](QMouseEvent* event) {
        if (m_dialog && m_dialog->isVisible() && event->button() == Qt::LeftButton)
            m_dialog->SelectNear(m_chart->xAxis->pixelToCoord(event->position().x()));
    });
    showState();
}

CalibrationControl::~CalibrationControl() = default;

QString CalibrationControl::StatusText() const
{
    const auto& active = m_session.ActiveCalibration();
    if (!active)
        return QString();
    return QStringLiteral("kalibriert: %1 Linien, RMS %2 nm")
        .arg(active->Points.size())
        .arg(GermanFixed(active->Rms, 2));
}

void CalibrationControl::OpenDialog()
{
    if (!m_dialog) {
        m_dialog =
            new CalibrationDialog(m_chart->window(), m_session, m_run, m_fieldTexts,
                                  [this](std::optional<Calibration> fit) { SetCalibration(std::move(fit)); });
        m_dialog->setWindowFlag(Qt::Tool);
        connect(m_dialog, &CalibrationDialog::FitChanged, this,
                [this] { m_lineMarks->Show(m_dialog->PredictedLampLines()); });
        // The marks belong to the calibration being made.
        connect(m_dialog, &QDialog::finished, this, [this] { m_lineMarks->Show({}); });
        placeDialog();
    }
    m_dialog->show();
    m_dialog->raise();
    m_dialog->Refresh();
}

bool CalibrationControl::eventFilter(QObject* watched, QEvent* event)
{
    if ((event->type() == QEvent::Resize || event->type() == QEvent::WindowStateChange) && m_dialog &&
        m_dialog->isVisible())
        placeDialog();
    return QObject::eventFilter(watched, event);
}

void CalibrationControl::placeDialog()
{
    // Above the chart, so that the chart stays free for the clicks that take its peaks: beside the photo
    // where the view leaves room for it, else at the window's right edge; where there is no room for that,
    // the dialog stays where Qt puts it.
    QWidget* window = m_chart->window();
    const QPoint windowTop = window->mapToGlobal(QPoint(0, 0));
    const int room = m_chart->mapToGlobal(QPoint(0, 0)).y() - windowTop.y() - kDialogMargin;
    if (room < kLeastDialogHeight)
        return;
    int width = m_dialog->width();
    if (auto* view = window->findChild<TImage32View*>()) {
        const ViewRect photo = OptimalRect(m_session.Display().Width(), m_session.Display().Height(),
                                           view->width(), view->height());
        const int photoRight = view->mapToGlobal(QPoint(photo.left + photo.width, 0)).x() + kDialogMargin;
        const int free = windowTop.x() + window->width() - kDialogMargin - photoRight;
        if (free >= kLeastDialogWidth)
            width = std::min(std::max(width, kLeastDialogWidth), free);
    }
    m_dialog->resize(width, std::min(m_dialog->height(), room));
    m_dialog->move(windowTop.x() + window->width() - m_dialog->width() - kDialogMargin, windowTop.y());
}

void CalibrationControl::SetCalibration(std::optional<Calibration> calibration)
{
    if (calibration)
        m_kept = StoredCalibration(*calibration, m_labels->isChecked());
    else
        m_kept.active = false;
    m_session.SetCalibration(std::move(calibration));
    showState();
    m_changed();
}

void CalibrationControl::SetPeakLabels(bool on)
{
    m_labels->setChecked(on);
    showPeakLabels();
}

CalibrationSettings CalibrationControl::Settings() const
{
    CalibrationSettings settings = m_kept;
    settings.active = m_session.ActiveCalibration().has_value();
    settings.peakLabels = m_labels->isChecked();
    return settings;
}

QString CalibrationControl::Apply(const CalibrationSettings& settings)
{
    m_kept = settings;
    m_labels->setChecked(settings.peakLabels);
    QString message;
    std::optional<Calibration> calibration;
    if (settings.active) {
        try {
            calibration = FitStoredCalibration(settings);
        } catch (const UserError& e) {
            m_kept.active = false;
            message = QStringLiteral("Die gespeicherte Kalibrierung ist ausgeschaltet: ") +
                      QString::fromUtf8(e.what());
        }
    }
    m_session.SetCalibration(std::move(calibration));
    showState();
    return message;
}

QString CalibrationControl::Load(const std::string& path)
{
    try {
        return Apply(ReadCalibrationSettings(IniFile(path)));
    } catch (const UserError& e) {
        Apply({});
        return QString::fromUtf8(e.what());
    }
}

void CalibrationControl::showState()
{
    const bool active = m_session.ActiveCalibration().has_value();
    m_switchOff->setEnabled(active);
    const QString text = StatusText();
    m_status->setText(text);
    m_status->adjustSize();
    m_status->move(8, 2);
    m_status->setVisible(!text.isEmpty());
    m_chart->PlaceCornerLabels();
    for (const auto& [field, tip] : {std::pair{m_startField, m_startTip}, std::pair{m_endField, m_endTip}}) {
        if (!field)
            continue;
        field->setEnabled(!active);
        field->setToolTip(active ? QStringLiteral("Die Wellenlängen kommen aus der Kalibrierung; "
                                                  "\"Kalibrierung ausschalten\" gibt dieses Feld frei.")
                                 : tip);
    }
}

void CalibrationControl::showPeakLabels()
{
    std::vector<Peak> peaks;
    const MeasureResult& result = m_session.Result();
    if (m_labels->isChecked() && !result.Empty()) {
        PeakOptions options;
        try {
            const TMeasureParams params = ReadMeasureParams(m_fieldTexts());
            if (!result.relative && !m_session.LinearInEffect())
                options.EncodedFullScale =
                    WeightedCurveFullScale(params.FactorR, params.FactorG, params.FactorB);
        } catch (const UserError&) {
            // Fields that cannot be read: the curve's values are taken as they are.
        }
        peaks = FindCurvePeaks(result.curves.All, options);
    }
    m_peakLabels->Show(peaks);
    m_chart->replot();
}

} // namespace fm
