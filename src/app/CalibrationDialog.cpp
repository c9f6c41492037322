#include "app/CalibrationDialog.h"

#include "app/GermanFixed.h"

#include "common/UserError.h"
#include "measure/calibration/LineLists.h"
#include "measure/calibration/WeightedCurvePeaks.h"
#include "measure/params/GermanNumber.h"
#include "measure/profile/SampledPosition.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace fm {

namespace {

// A line is offered for a peak this close to it (nm).
constexpr double kOfferWithin = 3;

QString german(double value, int decimals)
{
    return QString::fromStdString(GermanNumber(value, decimals));
}

QTableWidget* createTable(QWidget* parent, const char* name, const QStringList& headers)
{
    auto* table = new QTableWidget(0, static_cast<int>(headers.size()), parent);
    table->setObjectName(name);
    table->setHorizontalHeaderLabels(headers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->setVisible(false);
    // Rows of one text line, so that the lists show many peaks in the room above the chart.
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Tab goes on to the next control, not from cell to cell: the arrow keys move within the list.
    table->setTabKeyNavigation(false);
    return table;
}

void setRow(QTableWidget* table, int row, const QStringList& texts)
{
    for (int column = 0; column < texts.size(); ++column) {
        auto* item = new QTableWidgetItem(texts[column]);
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table->setItem(row, column, item);
    }
}

QPushButton* addButton(QBoxLayout* layout, const QString& text, const char* name)
{
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setAutoDefault(false);
    layout->addWidget(button);
    return button;
}

// A wavelength as typed: decimal comma or point, an optional "nm" and anything after it.
std::optional<double> typedWavelength(QString text)
{
    text = text.trimmed();
    const int unit = text.indexOf(QStringLiteral("nm"));
    if (unit >= 0)
        text = text.left(unit).trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || value <= 0)
        return std::nullopt;
    return value;
}

} // namespace

CalibrationDialog::CalibrationDialog(QWidget* parent, const MeasureSession& session, HandlerRunner run,
                                     std::function<MeasureFieldTexts()> fieldTexts,
                                     std::function<void(std::optional<Calibration>)> apply)
    : QDialog(parent), m_session(session), m_run(std::move(run)), m_fieldTexts(std::move(fieldTexts)),
      m_apply(std::move(apply))
{
    setObjectName(QStringLiteral("CalibrationDialog"));
    setWindowTitle(QStringLiteral("Kalibrierung"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);

    auto* lampRow = new QHBoxLayout;
    lampRow->addWidget(new QLabel(QStringLiteral("Lampe:")));
    m_lamp = new QComboBox;
    m_lamp->setObjectName(QStringLiteral("LampBox"));
    for (const LineList& list : BuiltInLineLists())
        m_lamp->addItem(QString::fromStdString(list.DisplayName), QString::fromStdString(list.Key));
    lampRow->addWidget(m_lamp, 1);
    QPushButton* automatic = addButton(lampRow, QStringLiteral("Automatisch"), "ButtonAutomatic");
    layout->addLayout(lampRow);

    layout->addWidget(new QLabel(QStringLiteral("Gefundene Spitzen entlang der Messlinie (Klick ins Diagramm "
                                                "wählt die nächste):")));
    m_peakTable = createTable(this, "PeakTable",
                              {QStringLiteral("nm"), QStringLiteral("x"), QStringLiteral("y"),
                               QStringLiteral("Höhe"), QStringLiteral("Breite (nm)")});
    layout->addWidget(m_peakTable, 2);

    auto* takeRow = new QHBoxLayout;
    takeRow->addWidget(new QLabel(QStringLiteral("Wellenlänge der Linie:")));
    m_wavelength = new QComboBox;
    m_wavelength->setObjectName(QStringLiteral("WavelengthBox"));
    m_wavelength->setEditable(true);
    m_wavelength->setInsertPolicy(QComboBox::NoInsert);
    takeRow->addWidget(m_wavelength, 1);
    QPushButton* take = addButton(takeRow, QStringLiteral("Punkt übernehmen"), "ButtonTakePoint");
    layout->addLayout(takeRow);

    layout->addWidget(new QLabel(QStringLiteral("Punkte der Kalibrierung:")));
    m_pointTable = createTable(
        this, "PointTable",
        {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("nm"), QStringLiteral("Abweichung (nm)")});
    layout->addWidget(m_pointTable, 1);
    auto* pointRow = new QHBoxLayout;
    m_remove = addButton(pointRow, QStringLiteral("Punkt entfernen"), "ButtonRemovePoint");
    m_removeAll = addButton(pointRow, QStringLiteral("Alle Punkte entfernen"), "ButtonRemoveAllPoints");
    pointRow->addStretch(1);
    layout->addLayout(pointRow);

    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("FitStatus"));
    m_status->setWordWrap(true);
    layout->addWidget(m_status);

    auto* buttons = new QHBoxLayout;
    QPushButton* applyButton = addButton(buttons, QStringLiteral("Anwenden"), "ButtonApply");
    QPushButton* off = addButton(buttons, QStringLiteral("Kalibrierung ausschalten"), "ButtonSwitchOff");
    buttons->addStretch(1);
    QPushButton* close = addButton(buttons, QStringLiteral("Schließen"), "ButtonClose");
    layout->addLayout(buttons);

    connect(m_lamp, &QComboBox::currentIndexChanged, this, [this] {
        fillLines();
        m_run([this] { Refresh(); });
    });
    connect(automatic, &QPushButton::clicked, this, [this] { m_run([this] { AutoCalibrate(); }); });
    connect(take, &QPushButton::clicked, this, [this] { m_run([this] { TakePoint(); }); });
    connect(m_remove, &QPushButton::clicked, this, [this] { m_run([this] { RemovePoint(); }); });
    connect(m_removeAll, &QPushButton::clicked, this, [this] { m_run([this] { RemoveAllPoints(); }); });
    connect(m_pointTable, &QTableWidget::itemSelectionChanged, this,
            [this] { m_remove->setEnabled(!m_pointTable->selectedItems().isEmpty()); });
    // Enter in the wavelength field takes the point, as the button does.
    m_wavelength->lineEdit()->installEventFilter(this);
    connect(applyButton, &QPushButton::clicked, this, [this] { m_run([this] { Apply(); }); });
    connect(off, &QPushButton::clicked, this, [this] { m_run([this] { SwitchOff(); }); });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(m_peakTable, &QTableWidget::cellDoubleClicked, this, [this] { m_run([this] { TakePoint(); }); });
    connect(m_peakTable, &QTableWidget::currentCellChanged, this, [this](int row) { offerNearestLine(row); });

    if (const auto& active = m_session.ActiveCalibration())
        m_points = active->Points;
    fillLines();
    refit();
    resize(560, 620);
}

bool CalibrationDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Taken here, not from returnPressed: the combo box hands an Enter its field ignored back to the field,
    // which would report it twice.
    if (watched == m_wavelength->lineEdit() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_run([this] { TakePoint(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

const LineList& CalibrationDialog::lamp() const
{
    const LineList* list = FindLineList(m_lamp->currentData().toString().toStdString());
    return list ? *list : BuiltInLineLists().front();
}

void CalibrationDialog::fillLines()
{
    m_wavelength->clear();
    for (const KnownLine& known : lamp().Lines)
        m_wavelength->addItem(german(known.Wavelength, 3) + QStringLiteral(" nm ") +
                                  QString::fromStdString(known.Name),
                              known.Wavelength);
}

TMeasureParams CalibrationDialog::line() const
{
    return ReadMeasureParams(m_fieldTexts());
}

void CalibrationDialog::Refresh()
{
    // The chosen peak stays chosen when the line still gives as many.
    const int row = m_peakTable->currentRow();
    const size_t before = m_peaks.size();
    m_curve.clear();
    m_peaks.clear();
    fillPeaks();
    const TMeasureParams params = line();
    m_curve = PlainWeightedCurve(m_session.Source(), params);
    m_peaks = WeightedCurvePeaks(m_curve, params, m_session.ActiveCalibration(), lamp().Kind);
    fillPeaks();
    if (row >= 0 && m_peaks.size() == before)
        m_peakTable->selectRow(row);
}

void CalibrationDialog::fillPeaks()
{
    m_peakTable->setRowCount(static_cast<int>(m_peaks.size()));
    const TMeasureParams params = m_peaks.empty() ? TMeasureParams{} : line();
    for (size_t i = 0; i < m_peaks.size(); ++i) {
        const Peak& peak = m_peaks[i];
        const PicturePoint point = SampledStepPoint(params, peak.Step);
        setRow(m_peakTable, static_cast<int>(i),
               {german(peak.Wavelength, 2), german(point.X, 2), german(point.Y, 2), german(peak.Height, 1),
                german(peak.Width, 2)});
    }
}

void CalibrationDialog::offerNearestLine(int row)
{
    if (row < 0 || row >= static_cast<int>(m_peaks.size()))
        return;
    // Where the points taken so far put the peak, else the present scale; the lamp's line nearest to that is
    // offered when it is close, and nothing otherwise, so that a rough scale never suggests a wrong line.
    double wavelength = m_peaks[static_cast<size_t>(row)].Wavelength;
    if (m_fit) {
        const PicturePoint point = SampledStepPoint(line(), m_peaks[static_cast<size_t>(row)].Step);
        wavelength = CalibratedWavelength(*m_fit, point.X, point.Y);
    }
    int nearest = -1;
    for (int i = 0; i < m_wavelength->count(); ++i)
        if (nearest < 0 || std::fabs(m_wavelength->itemData(i).toDouble() - wavelength) <
                               std::fabs(m_wavelength->itemData(nearest).toDouble() - wavelength))
            nearest = i;
    if (nearest >= 0 && std::fabs(m_wavelength->itemData(nearest).toDouble() - wavelength) <= kOfferWithin)
        m_wavelength->setCurrentIndex(nearest);
    else
        m_wavelength->setEditText(QString());
}

void CalibrationDialog::SelectNear(double wavelength)
{
    int best = -1;
    for (size_t i = 0; i < m_peaks.size(); ++i)
        if (best < 0 || std::fabs(m_peaks[i].Wavelength - wavelength) <
                            std::fabs(m_peaks[static_cast<size_t>(best)].Wavelength - wavelength))
            best = static_cast<int>(i);
    if (best >= 0)
        m_peakTable->selectRow(best);
}

void CalibrationDialog::TakePoint()
{
    const int row = m_peakTable->currentRow();
    if (row < 0 || row >= static_cast<int>(m_peaks.size()))
        throw UserError(
            "Bitte zuerst eine gefundene Spitze wählen (in der Liste oder per Klick ins Diagramm).");
    QVariant known = m_wavelength->currentData();
    const bool picked = m_wavelength->currentIndex() >= 0 &&
                        m_wavelength->currentText() == m_wavelength->itemText(m_wavelength->currentIndex());
    const std::optional<double> wavelength = picked && known.isValid()
                                                 ? std::optional<double>(known.toDouble())
                                                 : typedWavelength(m_wavelength->currentText());
    if (!wavelength)
        throw UserError("Die Wellenlänge \"" + m_wavelength->currentText().toStdString() +
                        "\" ist keine Zahl in nm.");
    const PicturePoint point = SampledStepPoint(line(), m_peaks[static_cast<size_t>(row)].Step);
    m_points.push_back({point.X, point.Y, *wavelength});
    refit();
}

void CalibrationDialog::RemovePoint()
{
    const int row = m_pointTable->currentRow();
    if (row < 0 || row >= static_cast<int>(m_points.size()))
        return;
    m_points.erase(m_points.begin() + row);
    refit();
}

void CalibrationDialog::RemoveAllPoints()
{
    m_points.clear();
    refit();
}

void CalibrationDialog::AutoCalibrate()
{
    if (m_curve.empty())
        Refresh();
    TMeasureParams guess = line();
    // Under an active calibration the end fields are not the scale; its own ends are the better guess.
    if (const auto& active = m_session.ActiveCalibration()) {
        const StepWavelength scale = CalibratedStepWavelength(*active, guess);
        guess.LS = static_cast<float>(scale(0));
        guess.LE = static_cast<float>(scale(guess.StepCount));
    }
    // A guess that misses (end fields far off, or a scale that no longer fits the line) must not stop the
    // search: without one, every scale that puts the lines within the extreme wavelengths is tried.
    AutoCalibrationResult result;
    try {
        result = AutoCalibrateWeightedCurve(m_curve, guess, lamp());
    } catch (const UserError&) {
        result = AutoCalibrateWeightedCurve(m_curve, guess, lamp(), {}, ScaleGuess::None);
    }
    m_points = result.Fit.Points;
    refit();
}

void CalibrationDialog::refit()
{
    m_fit.reset();
    m_fitError.clear();
    if (m_points.size() >= 2) {
        try {
            m_fit = FitCalibration(m_points, line());
        } catch (const UserError& e) {
            m_fitError = QString::fromUtf8(e.what());
        }
    }
    fillPoints();
    m_remove->setEnabled(!m_pointTable->selectedItems().isEmpty());
    m_removeAll->setEnabled(!m_points.empty());
    m_status->setText(FitText());
    m_status->setStyleSheet(m_fitError.isEmpty() ? QString() : QStringLiteral("color: #b00000"));
}

void CalibrationDialog::fillPoints()
{
    m_pointTable->setRowCount(static_cast<int>(m_points.size()));
    for (size_t i = 0; i < m_points.size(); ++i) {
        const CalibrationPoint& point = m_points[i];
        QString residual;
        if (m_fit) {
            const double value = m_fit->Residuals[i];
            residual = (value >= 0 ? QStringLiteral("+") : QString()) + GermanFixed(value, 3);
        }
        setRow(m_pointTable, static_cast<int>(i),
               {german(point.X, 2), german(point.Y, 2), german(point.Wavelength, 3), residual});
    }
}

QString CalibrationDialog::FitText() const
{
    if (!m_fitError.isEmpty())
        return m_fitError;
    if (!m_fit)
        return QStringLiteral("Für eine Kalibrierung braucht es mindestens zwei Punkte.");
    QString text = QStringLiteral("Grad %1 aus %2 Punkten, RMS %3 nm")
                       .arg(m_fit->Degree())
                       .arg(m_fit->Points.size())
                       .arg(GermanFixed(m_fit->Rms, 3));
    // The residuals vanish where the points just suffice; each point foretold by the others does not.
    if (std::isfinite(m_fit->LeaveOneOutRms))
        text += QStringLiteral(", ohne je einen Punkt vorhergesagt RMS %1 nm")
                    .arg(GermanFixed(m_fit->LeaveOneOutRms, 3));
    return text;
}

void CalibrationDialog::Apply()
{
    if (!m_fit) {
        throw UserError(m_fitError.isEmpty() ? "Für eine Kalibrierung braucht es mindestens zwei Punkte."
                                             : m_fitError.toStdString());
    }
    m_apply(m_fit);
    Refresh();
}

void CalibrationDialog::SwitchOff()
{
    m_apply(std::nullopt);
    Refresh();
}

} // namespace fm
