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

#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace fm {

namespace {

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

    auto* modelRow = new QHBoxLayout;
    modelRow->addWidget(new QLabel(QStringLiteral("Modell:")));
    m_model = new QComboBox;
    m_model->setObjectName(QStringLiteral("ModelBox"));
    m_model->setToolTip(QStringLiteral("physikalisch: Gitter hinter einem Kameraobjektiv, schon drei Linien "
                                       "legen die Skala fest, auch jenseits der Linien; automatisch: "
                                       "physikalisch, außer ein Polynom sagt die Punkte besser vorher"));
    for (const ModelChoice& choice : CalibrationPicking::ModelChoices())
        m_model->addItem(QString::fromStdString(ModelChoiceText(choice)));
    modelRow->addWidget(m_model, 1);
    layout->addLayout(modelRow);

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

    connect(m_model, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0)
            return;
        m_run([this, index] {
            m_picking.SetModel(CalibrationPicking::ModelChoices()[static_cast<size_t>(index)], line());
            showFit();
        });
    });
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

    fillLines();
    if (const auto& active = m_session.ActiveCalibration()) {
        const std::vector<ModelChoice>& choices = CalibrationPicking::ModelChoices();
        const auto chosen = std::find(choices.begin(), choices.end(), active->Chosen);
        if (chosen != choices.end()) {
            const QSignalBlocker quiet(m_model);
            m_model->setCurrentIndex(static_cast<int>(chosen - choices.begin()));
            m_picking.SetModel(*chosen, line());
        }
        m_picking.SetPoints(active->Points, line());
    }
    showFit();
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
    const size_t before = m_picking.Peaks().size();
    m_picking.FindPeaks(m_session.Source(), line(), m_session.ActiveCalibration(), lamp());
    fillPeaks();
    if (row >= 0 && m_picking.Peaks().size() == before)
        m_peakTable->selectRow(row);
    emit FitChanged();
}

void CalibrationDialog::fillPeaks()
{
    m_peakTable->setRowCount(static_cast<int>(m_picking.Peaks().size()));
    const TMeasureParams params = m_picking.Peaks().empty() ? TMeasureParams{} : line();
    for (size_t i = 0; i < m_picking.Peaks().size(); ++i) {
        const Peak& peak = m_picking.Peaks()[i];
        const PicturePoint point = SampledStepPoint(params, peak.Step);
        setRow(m_peakTable, static_cast<int>(i),
               {german(peak.Wavelength, 2), german(point.X, 2), german(point.Y, 2), german(peak.Height, 1),
                german(peak.Width, 2)});
    }
}

void CalibrationDialog::offerNearestLine(int row)
{
    if (row < 0 || static_cast<size_t>(row) >= m_picking.Peaks().size())
        return;
    const std::optional<size_t> offered = m_picking.OfferedLine(static_cast<size_t>(row), line(), lamp());
    if (offered)
        m_wavelength->setCurrentIndex(static_cast<int>(*offered));
    else
        m_wavelength->setEditText(QString());
}

void CalibrationDialog::SelectNear(double wavelength)
{
    if (const std::optional<size_t> peak = m_picking.PeakNear(wavelength))
        m_peakTable->selectRow(static_cast<int>(*peak));
}

void CalibrationDialog::TakePoint()
{
    const int row = m_peakTable->currentRow();
    if (row < 0 || static_cast<size_t>(row) >= m_picking.Peaks().size())
        throw InputError(
            "Bitte zuerst eine gefundene Spitze wählen (in der Liste oder per Klick ins Diagramm).");
    QVariant known = m_wavelength->currentData();
    const bool picked = m_wavelength->currentIndex() >= 0 &&
                        m_wavelength->currentText() == m_wavelength->itemText(m_wavelength->currentIndex());
    const std::optional<double> wavelength = picked && known.isValid()
                                                 ? std::optional<double>(known.toDouble())
                                                 : TypedWavelength(m_wavelength->currentText().toStdString());
    if (!wavelength)
        throw InputError("Die Wellenlänge \"" + m_wavelength->currentText().toStdString() +
                         "\" ist keine Zahl in nm.");
    m_picking.Take(static_cast<size_t>(row), *wavelength, line());
    showFit();
}

void CalibrationDialog::RemovePoint()
{
    const int row = m_pointTable->currentRow();
    if (row < 0)
        return;
    m_picking.Remove(static_cast<size_t>(row), line());
    showFit();
}

void CalibrationDialog::RemoveAllPoints()
{
    m_picking.RemoveAll();
    showFit();
}

void CalibrationDialog::AutoCalibrate()
{
    if (!m_picking.HasCurve())
        Refresh();
    m_picking.AutoCalibrate(line(), lamp(), m_session.ActiveCalibration());
    showFit();
}

void CalibrationDialog::showFit()
{
    fillPoints();
    m_remove->setEnabled(!m_pointTable->selectedItems().isEmpty());
    m_removeAll->setEnabled(!m_picking.Points().empty());
    m_status->setText(FitText());
    m_status->setStyleSheet(m_picking.FitError().empty() ? QString() : QStringLiteral("color: #b00000"));
    emit FitChanged();
}

void CalibrationDialog::fillPoints()
{
    const std::vector<CalibrationPoint>& points = m_picking.Points();
    const std::optional<Calibration>& fit = m_picking.Fit();
    m_pointTable->setRowCount(static_cast<int>(points.size()));
    for (size_t i = 0; i < points.size(); ++i) {
        const CalibrationPoint& point = points[i];
        QString residual;
        if (fit) {
            const double value = fit->Residuals[i];
            residual = (value >= 0 ? QStringLiteral("+") : QString()) + GermanFixed(value, 3);
        }
        setRow(m_pointTable, static_cast<int>(i),
               {german(point.X, 2), german(point.Y, 2), german(point.Wavelength, 3), residual});
    }
}

QString CalibrationDialog::FitText() const
{
    const std::optional<Calibration>& fit = m_picking.Fit();
    if (!m_picking.FitError().empty())
        return QString::fromStdString(m_picking.FitError());
    if (!fit)
        return QStringLiteral("Für eine Kalibrierung braucht es mindestens zwei Punkte.");
    QString text = QStringLiteral("%1 aus %2 Punkten, RMS %3 nm")
                       .arg(QString::fromStdString(FittedModelText(fit->Model, fit->Degree())))
                       .arg(fit->Points.size())
                       .arg(GermanFixed(fit->Rms, 3));
    // The residuals vanish where the points just suffice; each point foretold by the others does not.
    if (std::isfinite(fit->LeaveOneOutRms))
        text += QStringLiteral(", ohne je einen Punkt vorhergesagt RMS %1 nm")
                    .arg(GermanFixed(fit->LeaveOneOutRms, 3));
    text += QLatin1Char('.');
    if (!fit->Notice.empty())
        text += QStringLiteral(" Hinweis: ") + QString::fromStdString(fit->Notice);
    if (const std::string warning = ExtrapolationWarning(*fit, line()); !warning.empty())
        text += QLatin1Char(' ') + QString::fromStdString(warning);
    return text;
}

std::vector<PredictedLine> CalibrationDialog::PredictedLampLines() const
{
    const std::optional<Calibration>& fit = m_picking.Fit();
    if (!fit)
        return {};
    const TMeasureParams params = line();
    const std::optional<Calibration>& active = m_session.ActiveCalibration();
    StepWavelength shown = LinearStepWavelength(params);
    if (active && RunsAlong(*active, params))
        shown = CalibratedStepWavelength(*active, params);
    return PredictLines(*fit, params, shown, m_picking.Peaks(), lamp());
}

void CalibrationDialog::Apply()
{
    if (!m_picking.Fit()) {
        throw InputError(m_picking.FitError().empty()
                             ? "Für eine Kalibrierung braucht es mindestens zwei Punkte."
                             : m_picking.FitError());
    }
    m_apply(m_picking.Fit());
    Refresh();
}

void CalibrationDialog::SwitchOff()
{
    m_apply(std::nullopt);
    Refresh();
}

} // namespace fm
