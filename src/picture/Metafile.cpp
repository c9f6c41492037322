/*
 * Draws a metafile inside the current process. The EMF or WMF translator, chosen by the header
 * check, turns the data into SVG, and the translated frame size and view box are checked. Qt's SVG
 * renderer then paints the document onto a white RGB32 image of that size. Every refusal along the
 * way throws the same UserError.
 */
#include "picture/Metafile.h"

#include "common/UserError.h"

#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>

namespace fm {

namespace {

bool IsEmf(const QByteArray& data)
{
    constexpr quint32 kSignature = 0x464D4520; // " EMF"
    // The signature is read at offset 40, so data shorter than 44 bytes cannot be an EMF and is
    // handed to the WMF translator.
    if (data.size() < 44)
        return false;
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    return qFromLittleEndian<quint32>(bytes) == kEmfHeaderRecord &&
           qFromLittleEndian<quint32>(bytes + 40) == kSignature;
}

[[noreturn]] void ThrowInvalid()
{
    throw UserError("Metadatei ist ungültig");
}

} // namespace

QImage RenderMetafileInProcess(const QByteArray& data)
{
    const std::optional<MetafileSvg> svg = IsEmf(data) ? EmfToSvg(data) : WmfToSvg(data);
    if (!svg || svg->size.width() < 1 || svg->size.height() < 1 || svg->size.width() > kMaxMetafileSide ||
        svg->size.height() > kMaxMetafileSide || !svg->viewBox.isValid())
        ThrowInvalid();

    QSvgRenderer renderer(svg->svg);
    if (!renderer.isValid())
        ThrowInvalid();
    renderer.setViewBox(svg->viewBox);

    QImage image(svg->size, QImage::Format_RGB32);
    if (image.isNull())
        ThrowInvalid();
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(svg->size)));
    painter.end();
    return image;
}

} // namespace fm
