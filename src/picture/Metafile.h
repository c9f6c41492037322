#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

#include "picture/MetafilePipe.h"

#include <optional>

namespace fm {

// A metafile translated to SVG: the document, the part of its user space that shows the metafile's frame,
// and the frame's size in screen pixels at 96 dpi.
struct MetafileSvg {
    QByteArray svg;
    QRectF viewBox;
    QSize size;
};

// Draws a WMF or EMF (told apart by content) antialiased at its own size onto white, as Format_RGB32.
// Throws UserError "Metadatei ist ungültig" when the data is no metafile that can be drawn. Only the helper
// program links the metafile libraries (their licence is GPL-2 only): the programs draw through it
// (MetafileProcess.h), never in their own process.
QImage RenderMetafileInProcess(const QByteArray& data);

// The type of an EMF's first record, its header.
inline constexpr quint32 kEmfHeaderRecord = 1;

// The translations; none when the library rejects the data or the frame is empty or absurd.
std::optional<MetafileSvg> WmfToSvg(const QByteArray& data);
std::optional<MetafileSvg> EmfToSvg(const QByteArray& data);

// a * b / c rounded half away from zero, as the Windows MulDiv; c must not be 0.
inline qint64 MulDivRounded(qint64 a, qint64 b, qint64 c)
{
    qint64 n = a * b;
    if (c < 0) {
        n = -n;
        c = -c;
    }
    return n >= 0 ? (n + c / 2) / c : -((-n + c / 2) / c);
}

} // namespace fm
