#include "app/LightColorWindow.h"

#include "app/ChromaticityDiagram.h"
#include "app/FileDialogs.h"
#include "app/GermanFixed.h"
#include "app/LightMetricsCsv.h"
#include "app/RenderingBars.h"
#include "app/SaveDialog.h"
#include "common/UserError.h"
#include "export/OutputTarget.h"
#include "export/WriteError.h"
#include "light/MeasuredSpectrum.h"

#include <QBuffer>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QImageWriter>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSvgGenerator>
#include <QVBoxLayout>

namespace fm {

namespace {

// The diagram file: the chromaticity diagram over the bars of the colour rendering indices.
constexpr int kImageWidth = 520;
constexpr int kDiagramHeight = 540;
constexpr int kBarsHeight = 180;
constexpr double kPngScale = 2;

QString fixed(std::optional<double> value, int decimals, const QString& unit = {})
{
    if (!value)
        return QStringLiteral("–");
    return GermanFixed(*value, decimals) + (unit.isEmpty() ? QString() : QStringLiteral(" ") + unit);
}

} // namespace

LightColorWindow::LightColorWindow(QWidget* parent, const MeasureResult& shown,
                                   std::shared_ptr<FileDialogs> dialogs, HandlerRunner run)
    : QWidget(parent, Qt::Window), m_shown(shown), m_dialogs(std::move(dialogs)), m_run(std::move(run))
{
    setObjectName(QStringLiteral("LightColorWindow"));
    setWindowTitle(QStringLiteral("Lichtfarbe"));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("LabelLightStatus"));
    m_status->setWordWrap(true);
    m_values = new QLabel(this);
    m_values->setObjectName(QStringLiteral("LabelLightValues"));
    m_values->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_diagram = new ChromaticityDiagram(this);
    m_bars = new RenderingBars(this);
    m_saveValues = new QPushButton(QStringLiteral("Werte als CSV speichern…"), this);
    m_saveValues->setObjectName(QStringLiteral("ButtonSaveLightValues"));
    m_saveDiagram = new QPushButton(QStringLiteral("Diagramm als Bild speichern…"), this);
    m_saveDiagram->setObjectName(QStringLiteral("ButtonSaveLightDiagram"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_saveValues);
    buttons->addWidget(m_saveDiagram);
    buttons->addStretch();
    auto* left = new QVBoxLayout;
    left->addWidget(m_values);
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(m_diagram, 3);
    right->addWidget(m_bars, 1);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addLayout(columns, 1);
    layout->addLayout(buttons);

    m_valuesDialog =
        CreateSaveDialog(this, "SaveDialogLightValues",
                         {QStringLiteral("CSV-Datei (*.csv)"), QStringLiteral("alle Dateien (*)")},
                         {QStringLiteral("csv"), QStringLiteral("csv")});
    m_valuesDialog->setWindowTitle(QStringLiteral("Lichtfarbe als CSV speichern"));
    m_diagramDialog =
        CreateSaveDialog(this, "SaveDialogLightDiagram",
                         {QStringLiteral("PNG-Bild (*.png)"), QStringLiteral("SVG-Grafik (*.svg)")},
                         {QStringLiteral("png"), QStringLiteral("svg")});
    m_diagramDialog->setWindowTitle(QStringLiteral("Farbdiagramm als Bild speichern"));
    connect(m_saveValues, &QPushButton::clicked, this, [this] { m_run([this] { SaveValues(); }); });
    connect(m_saveDiagram, &QPushButton::clicked, this, [this] { m_run([this] { SaveDiagram(); }); });
    Refresh();
}

void LightColorWindow::Refresh()
{
    m_metrics.reset();
    QString status;
    if (m_shown.spectrum.Count() == 0) {
        status = QStringLiteral("Kein Spektrum: dafür im Menü „Messung“ lineares Licht und die Lampe der "
                                "Referenz wählen, die Referenz festlegen und relativ zu ihr messen.");
    } else {
        try {
            m_metrics = MeasureResultLight(m_shown);
        } catch (const UserError& e) {
            status = QString::fromUtf8(e.what());
        }
    }
    if (m_metrics && !m_metrics->rendering)
        status = QString::fromStdString(m_metrics->noRenderingReason);
    else if (m_metrics && !m_metrics->coversVisible)
        status =
            QStringLiteral("Das Spektrum reicht nur von %1 bis %2 nm: die Werte gelten für diesen Bereich.")
                .arg(GermanFixed(m_metrics->fromNm, 0), GermanFixed(m_metrics->toNm, 0));
    m_status->setText(status);
    m_status->setVisible(!status.isEmpty());
    showMetrics();
}

QString LightColorWindow::StatusText() const
{
    return m_status->text();
}

void LightColorWindow::showMetrics()
{
    m_saveValues->setEnabled(m_metrics.has_value());
    if (!m_metrics) {
        m_values->clear();
        m_diagram->SetPoint(std::nullopt);
        m_bars->SetIndices(std::nullopt);
        return;
    }
    const LightMetrics& m = *m_metrics;
    const std::optional<ColorRendering>& rendering = m.rendering;
    const std::optional<DominantWavelength>& dominant = m.dominant;
    QStringList rows;
    const auto row = [&rows](const QString& name, const QString& value) {
        rows << QStringLiteral("<tr><td>%1</td><td align=\"right\">%2</td></tr>").arg(name, value);
    };
    row(QStringLiteral("x"), fixed(m.xy.x, 4));
    row(QStringLiteral("y"), fixed(m.xy.y, 4));
    row(QStringLiteral("u′"), fixed(m.uv1976.u, 4));
    row(QStringLiteral("v′"), fixed(m.uv1976.v, 4));
    row(QStringLiteral("Ähnlichste Farbtemperatur"), fixed(m.temperature.kelvin, 0, QStringLiteral("K")));
    row(QStringLiteral("Duv"), fixed(m.temperature.duv, 4));
    row(QStringLiteral("Farbwiedergabeindex Ra"),
        fixed(rendering ? std::optional(rendering->ra) : std::nullopt, 1));
    for (size_t i = 0; i < 14; ++i)
        row(QStringLiteral("R%1").arg(i + 1),
            fixed(rendering ? std::optional(rendering->r[i]) : std::nullopt, 1));
    row(QStringLiteral("Spitze"), fixed(m.shape.peakNm, 1, QStringLiteral("nm")));
    row(QStringLiteral("Halbwertsbreite"), fixed(m.shape.fwhmNm, 1, QStringLiteral("nm")));
    row(QStringLiteral("Farbtongleiche Wellenlänge"),
        fixed(dominant ? std::optional(dominant->nm) : std::nullopt, 1, QStringLiteral("nm")));
    row(QStringLiteral("Spektrale Farbdichte"),
        fixed(dominant ? std::optional(dominant->purity) : std::nullopt, 3));
    row(QStringLiteral("Bereich"),
        GermanFixed(m.fromNm, 0) + QStringLiteral("–") + GermanFixed(m.toNm, 0) + QStringLiteral(" nm"));
    m_values->setText(QStringLiteral("<table cellspacing=\"2\">") + rows.join(QString()) +
                      QStringLiteral("</table>"));
    m_diagram->SetPoint(m.xy);
    if (rendering)
        m_bars->SetIndices(rendering->r, rendering->ra);
    else
        m_bars->SetIndices(std::nullopt);
}

void LightColorWindow::SaveValues()
{
    const QString path = m_dialogs->Execute(*m_valuesDialog);
    if (path.isEmpty())
        return;
    if (!m_metrics)
        throw InputError("Es gibt noch keine Lichtfarbe, die sich speichern ließe");
    // The window must not wait for a reader of a named pipe.
    WriteOutputFile(path.toStdString(), LightMetricsCsv(*m_metrics), false);
}

void LightColorWindow::SaveDiagram()
{
    const QString path = m_dialogs->Execute(*m_diagramDialog);
    if (path.isEmpty())
        return;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (!suffix.isEmpty() && suffix != QLatin1String("png") && suffix != QLatin1String("svg"))
        throw InputError("Das Farbdiagramm lässt sich als .png oder .svg speichern, nicht als ." +
                         QFileInfo(path).suffix().toStdString());
    const QSize size(kImageWidth, kDiagramHeight + kBarsHeight);
    const auto paint = [this](QPainter& painter) {
        m_diagram->Paint(painter, QRectF(0, 0, kImageWidth, kDiagramHeight));
        m_bars->Paint(painter, QRectF(0, kDiagramHeight, kImageWidth, kBarsHeight));
    };
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (suffix == QLatin1String("svg")) {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(QStringLiteral("Farbmesser"));
        QPainter painter;
        if (!painter.begin(&svg))
            throw CannotWrite(path.toStdString(), 0);
        paint(painter);
        painter.end();
    } else {
        QImage image(size * kPngScale, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.scale(kPngScale, kPngScale);
        paint(painter);
        painter.end();
        QImageWriter writer(&buffer, "png");
        if (!writer.write(image))
            throw CannotWrite(path.toStdString(), 0);
    }
    WriteOutputFile(path.toStdString(),
                    std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), false);
}

} // namespace fm
