#include "app/ChartImage.h"

#include "app/SpectrumChart.h"
#include "common/UserError.h"
#include "export/OutputTarget.h"
#include "export/WriteError.h"

#include <QBuffer>
#include <QByteArray>
#include <QFileInfo>
#include <QFont>
#include <QFontInfo>
#include <QImageWriter>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSvgGenerator>

#include <vector>

namespace fm {

namespace {

constexpr double PngScale = 2;
constexpr int ScreenDpi = 96;

// The lines of state in the chart's corners ("kalibriert: …", "linear · Dunkelbild") are widgets over the
// chart, which its own drawing leaves out.
std::vector<const QLabel*> shownCornerLabels(const SpectrumChart& chart)
{
    std::vector<const QLabel*> shown;
    for (const QLabel* label : chart.CornerLabels())
        if (label->isVisibleTo(&chart) && !label->text().isEmpty())
            shown.push_back(label);
    return shown;
}

// Draws them where the screen shows them, in their colours. The font is named by the family that really
// draws it (the window asks for a face this system may not have), so that a drawing that keeps text as
// text, such as SVG, names a family a viewer can find.
void paintCornerLabels(const std::vector<const QLabel*>& labels, QPainter& painter)
{
    for (const QLabel* label : labels) {
        const QPalette palette = label->palette();
        QFont font = label->font();
        font.setFamily(QFontInfo(font).family());
        painter.fillRect(label->geometry(), palette.color(label->backgroundRole()));
        painter.setFont(font);
        painter.setPen(palette.color(label->foregroundRole()));
        painter.drawText(label->geometry(), static_cast<int>(label->alignment()), label->text());
    }
}

void paintVector(SpectrumChart& chart, QPaintDevice& device, const QSize& size, const QString& path)
{
    QCPPainter painter;
    if (!painter.begin(&device))
        throw CannotWrite(path.toStdString(), 0);
    painter.setMode(QCPPainter::pmVectorized);
    chart.toPainter(&painter, size.width(), size.height());
    paintCornerLabels(shownCornerLabels(chart), painter);
    painter.end();
}

// Every font-family of the SVG named by the family that really draws it: the chart asks for faces this system
// may not have (the window's "MS Sans Serif"), and a viewer elsewhere would fall back to a font of its own
// choice, with other widths than the chart was laid out for.
QByteArray withInstalledFamilies(const QByteArray& svg)
{
    static const QRegularExpression family(QStringLiteral("font-family=\"([^\"]*)\""));
    QString document = QString::fromUtf8(svg);
    QString result;
    qsizetype done = 0;
    for (QRegularExpressionMatchIterator it = family.globalMatch(document); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString installed = QFontInfo(QFont(match.captured(1))).family().toHtmlEscaped();
        result += QStringView(document).mid(done, match.capturedStart(1) - done);
        result += installed;
        done = match.capturedEnd(1);
    }
    result += QStringView(document).mid(done);
    return result.toUtf8();
}

void writeSvg(SpectrumChart& chart, QIODevice& file, const QSize& size, const QString& path)
{
    QByteArray drawn;
    QBuffer buffer(&drawn);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setResolution(ScreenDpi);
    svg.setTitle(QStringLiteral("Farbmesser"));
    paintVector(chart, svg, size, path);
    const QByteArray fixed = withInstalledFamilies(drawn);
    if (file.write(fixed) != fixed.size())
        throw CannotWrite(path.toStdString(), 0);
}

void writePdf(SpectrumChart& chart, QIODevice& file, const QSize& size, const QString& path)
{
    // One page exactly the chart's size at screen resolution, so text and lines keep their proportions.
    QPdfWriter pdf(&file);
    pdf.setResolution(ScreenDpi);
    pdf.setCreator(QStringLiteral("Farbmesser"));
    const QSizeF points(size.width() * 72.0 / ScreenDpi, size.height() * 72.0 / ScreenDpi);
    pdf.setPageLayout(QPageLayout(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch),
                                  QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    paintVector(chart, pdf, size, path);
}

void writePng(SpectrumChart& chart, QIODevice& file, const QSize& size, const QString& path)
{
    QImage image = chart.toPixmap(size.width(), size.height(), PngScale).toImage();
    if (const std::vector<const QLabel*> labels = shownCornerLabels(chart);
        !labels.empty() && !image.isNull()) {
        QPainter painter(&image);
        painter.scale(PngScale, PngScale);
        paintCornerLabels(labels, painter);
    }
    QImageWriter writer(&file, "png");
    if (image.isNull() || !writer.write(image))
        throw CannotWrite(path.toStdString(), 0);
}

} // namespace

void WriteChartImage(SpectrumChart& chart, const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (!suffix.isEmpty() && suffix != QLatin1String("png") && suffix != QLatin1String("svg") &&
        suffix != QLatin1String("pdf"))
        throw InputError("Das Diagramm lässt sich als .png, .svg oder .pdf speichern, nicht als ." +
                         QFileInfo(path).suffix().toStdString());

    // A chart not laid out yet is drawn at its design size.
    const QSize size = chart.width() > 0 && chart.height() > 0 ? chart.size() : QSize(821, 250);
    QCPLayer* readout = chart.ReadoutLayer();
    const bool readoutVisible = readout->visible();
    struct Restore {
        SpectrumChart& chart;
        QCPLayer* readout;
        bool visible;
        ~Restore()
        {
            readout->setVisible(visible);
            chart.ShowAnnouncement(true);
            // Drawing at another size laid the chart out for it; the screen gets its own layout back.
            chart.replot(QCustomPlot::rpQueuedReplot);
        }
    } restore{chart, readout, readoutVisible};
    readout->setVisible(false);
    chart.ShowAnnouncement(false);

    // Drawn in memory first: a failed drawing leaves the target alone, and pipes and devices take the bytes
    // like files.
    QByteArray bytes;
    QBuffer file(&bytes);
    file.open(QIODevice::WriteOnly);
    if (suffix == QLatin1String("svg"))
        writeSvg(chart, file, size, path);
    else if (suffix == QLatin1String("pdf"))
        writePdf(chart, file, size, path);
    else
        writePng(chart, file, size, path);
    file.close();
    WriteOutputFile(path.toStdString(),
                    std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), false);
}

} // namespace fm
